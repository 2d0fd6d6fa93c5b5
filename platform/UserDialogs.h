#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every question the program puts to the user (message boxes, the open and save
// dialogs, the folder browser) goes through one IUserDialogs. The program uses
// the Qt dialogs; tests install scripted answers (ScriptedDialogs.h).

enum class MessageIcon { None, Information, Warning, Question, Error };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Answers of a message box (the values Windows programs know them by).
enum MessageResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Options of the open and save dialogs.
enum FileDialogFlag : unsigned {
    kFileDialogExplorer = 1u << 0,          // the modern dialog (always the case here)
    kFileDialogMultiSelect = 1u << 1,       // open: several files may be chosen
    kFileDialogFileMustExist = 1u << 2,     // open: only existing files
    kFileDialogPathMustExist = 1u << 3,     // save: the folder must exist
    kFileDialogHideReadOnly = 1u << 4,      // no read-only check box (Qt shows none)
    kFileDialogOverwritePrompt = 1u << 5,   // save: ask before replacing a file
};

// One entry of a dialog's type list: "Flash 文件 (*.swf)" with the pattern "*.swf".
struct FileFilter {
    QString description;
    QString pattern;  // one or more patterns separated by ';'
};

struct FileDialogRequest {
    bool open = true;  // open dialog, otherwise save dialog
    QList<FileFilter> filters;
    unsigned flags = 0;
    QString defaultExtension;  // appended to a typed name without one (".mp3"), empty for none
    QString initialFolder;     // where the dialog opens; empty for Qt's choice
};

class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;

    // Shows a message box and returns the button pressed (IDOK, IDCANCEL,
    // IDYES, IDNO); closing the box counts as its cancel or no answer.
    virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                           MessageButtons buttons) = 0;

    // Runs an open or save dialog. True with the chosen paths (in the order
    // the dialog gave them) when the user confirmed.
    virtual bool ChooseFiles(QWidget* owner, const FileDialogRequest& request, QStringList& chosen) = 0;

    // Runs the folder browser, opened at initialFolder when that is not empty.
    // True with the chosen folder when the user confirmed.
    virtual bool ChooseFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                              QString& chosen) = 0;
};

// The Qt dialogs.
class QtUserDialogs : public IUserDialogs {
public:
    int MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                   MessageButtons buttons) override;
    bool ChooseFiles(QWidget* owner, const FileDialogRequest& request, QStringList& chosen) override;
    bool ChooseFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                      QString& chosen) override;
};

// The dialogs in use: the Qt ones unless others were installed.
IUserDialogs& UserDialogs();
// Installs dialogs (null restores the Qt ones). The caller keeps ownership.
void SetUserDialogs(IUserDialogs* dialogs);

// Shorthand for UserDialogs().MessageBox.
int ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                MessageButtons buttons = MessageButtons::Ok);

// The Qt name-filter text of a type list entry: "Flash 文件 (*.swf)".
QString QtNameFilter(const FileFilter& filter);
