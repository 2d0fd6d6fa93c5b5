#pragma once

#include <deque>

#include "platform/Shell.h"

// A shell for tests: records every request and answers from a queue of
// scripted results (success once the queue is empty); a failure answered at
// once is told to the request's failure handler with its scripted reason. A
// test tells of a later failure (the opener giving up) with FailLater. It
// installs itself for its lifetime.
class ScriptedShell : public IShell {
public:
    struct Request {
        QString verb;
        std::string file;
        std::vector<std::string> parameters;
        ShellFailureHandler onFailure;
    };

    ScriptedShell();
    ~ScriptedShell() override;
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;

    void AnswerNext(int result, const QString& reason = {}) { results_.push_back({result, reason}); }
    const std::vector<Request>& Requests() const { return requests_; }
    // The opener of request (by its index) gives up now, as the desktop's
    // would once it has looked for a program.
    void FailLater(size_t request, int code, const QString& reason);

    int Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters,
                const ShellFailureHandler& onFailure) override;

private:
    struct Answer {
        int result;
        QString reason;
    };
    std::deque<Answer> results_;
    std::vector<Request> requests_;
};
