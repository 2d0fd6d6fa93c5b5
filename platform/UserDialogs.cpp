/*
 * Answers message box, file and folder requests with modal Qt dialogs, or passes them to an
 * installed replacement. ShowMessage goes through UserDialogs(), which chooses between the two
 * anew on each call. Each Qt method holds a NormalCursor until the user has answered and the
 * result is read.
 */
#include "platform/UserDialogs.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>

#include "platform/MessageBoxDialog.h"

namespace {

IUserDialogs* installedDialogs = nullptr;

// While the user answers a dialog, the pointer is the normal one, also when a
// command shows the wait cursor around it.
class NormalCursor {
public:
    // Qt stacks override cursors, so this arrow covers an earlier wait cursor and the destructor's
    // pop brings that one back.
    NormalCursor() { QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;
};

}  // namespace

QString QtNameFilter(const FileFilter& filter) {
    QString patterns = filter.pattern;
    // Qt separates patterns by spaces: "Sound" with "*.wav;*.mp3" gives "Sound (*.wav *.mp3)".
    patterns.replace(';', ' ');
    // A description that already names its patterns is shown as it is.
    if (filter.description.endsWith("(" + filter.pattern + ")") || filter.description.endsWith("(" + patterns + ")"))
        return filter.description;
    return filter.description + " (" + patterns + ")";
}

int QtUserDialogs::MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                              MessageButtons buttons) {
    NormalCursor cursor;
    MessageBoxDialog box(owner, text, caption, icon, buttons);
    box.exec();
    return box.Answer();
}

bool QtUserDialogs::ChooseFiles(QWidget* owner, const FileDialogRequest& request, QStringList& chosen) {
    NormalCursor cursor;
    QFileDialog dialog(owner);
    QStringList nameFilters;
    for (const FileFilter& filter : request.filters) nameFilters << QtNameFilter(filter);
    dialog.setNameFilters(nameFilters);
    if (request.open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        const bool mustExist = request.flags & kFileDialogFileMustExist;
        // Multi-select wins over mustExist: ExistingFiles accepts only existing files, even
        // without kFileDialogFileMustExist.
        if (request.flags & kFileDialogMultiSelect)
            dialog.setFileMode(QFileDialog::ExistingFiles);
        else
            dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting by default, so the option is the flag's inverse.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & kFileDialogOverwritePrompt));
    }
    if (!request.initialFolder.isEmpty()) dialog.setDirectory(request.initialFolder);
    QString suffix = request.defaultExtension;
    // ".mp3" becomes "mp3"; with an empty suffix Qt appends nothing.
    if (suffix.startsWith('.')) suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // On cancel, chosen keeps what the caller had in it.
    if (dialog.exec() != QDialog::Accepted) return false;
    chosen = dialog.selectedFiles();
    return !chosen.isEmpty();
}

bool QtUserDialogs::ChooseFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                                 QString& chosen) {
    NormalCursor cursor;
    const QString folder = QFileDialog::getExistingDirectory(owner, title, initialFolder);
    // Qt reports a cancelled browser as an empty string; chosen is then left untouched.
    if (folder.isEmpty()) return false;
    chosen = folder;
    return true;
}

IUserDialogs& UserDialogs() {
    static QtUserDialogs qtDialogs;
    return installedDialogs ? *installedDialogs : qtDialogs;
}

// Only the pointer is stored, so the object must stay alive until another or null is installed.
void SetUserDialogs(IUserDialogs* dialogs) { installedDialogs = dialogs; }

int ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                MessageButtons buttons) {
    return UserDialogs().MessageBox(owner, text, caption, icon, buttons);
}
