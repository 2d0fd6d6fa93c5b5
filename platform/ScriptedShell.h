#pragma once

#include <deque>

#include "platform/Shell.h"

// A shell for tests: records every request and answers from a queue of
// scripted results (success once the queue is empty). It installs itself for
// its lifetime.
class ScriptedShell : public IShell {
public:
    struct Request {
        QString verb;
        std::string file;
        std::vector<std::string> parameters;
    };

    ScriptedShell();
    ~ScriptedShell() override;
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;

    void AnswerNext(int result) { results_.push_back(result); }
    const std::vector<Request>& Requests() const { return requests_; }

    int Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters) override;

private:
    std::deque<int> results_;
    std::vector<Request> requests_;
};
