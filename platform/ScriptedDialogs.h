#pragma once

#include <deque>
#include <vector>

#include "platform/UserDialogs.h"

// Dialogs for tests: each question is answered from a queue of scripted
// answers and recorded as the user would have seen it. A question with no
// answer left is cancelled (and still recorded).
class ScriptedDialogs : public IUserDialogs {
public:
    enum class Kind { Message, Files, Folder };

    // What the user would have seen.
    struct Shown {
        Kind kind = Kind::Message;
        QString text;     // message text
        QString caption;  // message caption or folder browser title
        MessageIcon icon = MessageIcon::None;
        MessageButtons buttons = MessageButtons::Ok;
        FileDialogRequest request;  // open and save dialogs
        QString initialFolder;      // folder browser
    };

    // Installs itself for its lifetime.
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers, used in order whatever the kind of the next question.
    void AnswerMessage(int result);
    void AnswerFiles(const QStringList& paths);  // an empty list cancels
    void AnswerFolder(const QString& folder);    // an empty folder cancels

    const std::vector<Shown>& History() const { return history_; }
    size_t UnusedAnswers() const { return answers_.size(); }

    int MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                   MessageButtons buttons) override;
    bool ChooseFiles(QWidget* owner, const FileDialogRequest& request, QStringList& chosen) override;
    bool ChooseFolder(QWidget* owner, const QString& title, const QString& initialFolder,
                      QString& chosen) override;

private:
    struct Answer {
        Kind kind;
        int result = IDCANCEL;
        QStringList paths;
    };
    // The next answer if it is of the given kind; otherwise none is used.
    bool Take(Kind kind, Answer& answer);

    std::deque<Answer> answers_;
    std::vector<Shown> history_;
};
