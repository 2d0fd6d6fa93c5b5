#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The settings of the form's open-file dialog.
struct TOpenDialog {
    QString Title;
    // Pairs of description and pattern, all separated by '|'.
    QString Filter;
    QString DefaultExt;
};

// Every dialog and message box the tool shows goes through here; the real
// program answers with Qt dialogs, tests with scripted answers.
class ScoopaPrompts {
public:
    virtual ~ScoopaPrompts() = default;
    // Lets the user pick one or more existing files; false when cancelled,
    // otherwise files holds their full paths in the dialog's order.
    virtual bool ChooseMovies(QWidget* parent, const TOpenDialog& dialog, QStringList& files) = 0;
    // Lets the user pick a folder; an empty result means cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& startFolder) = 0;
    // A modal box with an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A modal error box with an OK button.
    virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
};
