/*
 * Stands in for the user's dialogs: each question is added to the history first and then answered
 * from the front of one queue shared by the three kinds. Without a fitting answer the question
 * counts as cancelled.
 */
#include "platform/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() { SetUserDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() { SetUserDialogs(nullptr); }

void ScriptedDialogs::AnswerMessage(int result) { answers_.push_back({Kind::Message, result, {}}); }

void ScriptedDialogs::AnswerFiles(const QStringList& paths) { answers_.push_back({Kind::Files, IDOK, paths}); }

void ScriptedDialogs::AnswerFolder(const QString& folder) {
    answers_.push_back({Kind::Folder, IDOK, folder.isEmpty() ? QStringList() : QStringList{folder}});
}

bool ScriptedDialogs::Take(Kind kind, Answer& answer) {
    // An answer of another kind stays at the front and holds back those behind it: with a files
    // answer queued before a message answer, a message box is cancelled, and both answers remain
    // until a file dialog takes the first.
    if (answers_.empty() || answers_.front().kind != kind) return false;
    answer = answers_.front();
    answers_.pop_front();
    return true;
}

int ScriptedDialogs::MessageBox(QWidget*, const QString& text, const QString& caption, MessageIcon icon,
                                MessageButtons buttons) {
    Shown shown;
    shown.kind = Kind::Message;
    shown.text = text;
    shown.caption = caption;
    shown.icon = icon;
    shown.buttons = buttons;
    history_.push_back(shown);
    Answer answer;
    if (Take(Kind::Message, answer)) return answer.result;
    // A Yes/No box has no cancel button, so its cancel answer is No.
    return buttons == MessageButtons::YesNo ? IDNO : IDCANCEL;
}

bool ScriptedDialogs::ChooseFiles(QWidget*, const FileDialogRequest& request, QStringList& chosen) {
    Shown shown;
    shown.kind = Kind::Files;
    shown.request = request;
    history_.push_back(shown);
    Answer answer;
    // A scripted cancel (an empty list) is still used up by Take; chosen is left as it was.
    if (!Take(Kind::Files, answer) || answer.paths.isEmpty()) return false;
    chosen = answer.paths;
    return true;
}

bool ScriptedDialogs::ChooseFolder(QWidget*, const QString& title, const QString& initialFolder,
                                   QString& chosen) {
    Shown shown;
    shown.kind = Kind::Folder;
    shown.caption = title;
    shown.initialFolder = initialFolder;
    history_.push_back(shown);
    Answer answer;
    if (!Take(Kind::Folder, answer) || answer.paths.isEmpty()) return false;
    chosen = answer.paths.front();
    return true;
}
