#pragma once

#include "scoopa/ScoopaPrompts.h"

// The prompts of the running program: Qt file dialogs and message boxes.
class QtScoopaPrompts : public ScoopaPrompts {
public:
    bool ChooseMovies(QWidget* parent, const TOpenDialog& dialog, QStringList& files) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
};

// Turns "description|pattern|..." into Qt's name filters ("description (pattern)").
QStringList QtNameFilters(const QString& filter);
