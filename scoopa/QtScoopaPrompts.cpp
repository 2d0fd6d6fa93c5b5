/*
 * Answers the tool's prompts with modal Qt dialogs; each call returns once the user has closed the
 * box. ChooseMovies passes the form's '|' separated filter through QtNameFilters before showing
 * the dialog.
 */
#include "scoopa/QtScoopaPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

QStringList QtNameFilters(const QString& filter) {
    QStringList parts = filter.split(u'|');
    QStringList filters;
    // Steps through pairs: "Movies|*.swf;*.spl" gives "Movies (*.swf *.spl)". A last description
    // without a pattern is dropped, and an empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the last brackets of the description.
        if (description.endsWith(u'(' + patterns + u')')) {
            // The description already ends in these very patterns, so adding them would show them
            // twice.
            filters << description;
        } else {
            // A description ending in "(*.swf;*.spl)" does not match the spaced form and gets a
            // second bracket, the one Qt then uses.
            filters << description + QStringLiteral(" (") + patterns + u')';
        }
    }
    return filters;
}

bool QtScoopaPrompts::ChooseMovies(QWidget* parent, const TOpenDialog& dialog, QStringList& files) {
    QFileDialog box(parent, dialog.Title);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFiles);  // several files, each of which must exist
    box.setNameFilters(QtNameFilters(dialog.Filter));
    box.setDefaultSuffix(dialog.DefaultExt);
    box.setSizeGripEnabled(true);
    // On cancel, files keeps what the caller had in it.
    if (box.exec() != QDialog::Accepted) return false;
    files = box.selectedFiles();
    return !files.isEmpty();
}

QString QtScoopaPrompts::ChooseFolder(QWidget* parent, const QString& title, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

void QtScoopaPrompts::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtScoopaPrompts::ShowError(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}
