#pragma once

#include <deque>
#include <optional>

#include "platform/HtmlHandler.h"

// A web-page handler for tests: answers the query with a scripted open
// command (or an error) and records every program it is asked to start,
// answering from a queue of results (success once the queue is empty). It
// installs itself for its lifetime.
class ScriptedHtmlHandler : public IHtmlHandler {
public:
    ScriptedHtmlHandler();
    ~ScriptedHtmlHandler() override;
    ScriptedHtmlHandler(const ScriptedHtmlHandler&) = delete;
    ScriptedHtmlHandler& operator=(const ScriptedHtmlHandler&) = delete;

    // The open command to answer; none: the query fails with error 2.
    void SetOpenCommand(std::optional<std::string> command) { command_ = std::move(command); }
    void AnswerNextStart(int result) { results_.push_back(result); }

    int Queries() const { return queries_; }
    const std::vector<std::vector<std::string>>& Started() const { return started_; }

    int QueryOpenCommand(std::string& command) override;
    int StartDetached(const std::vector<std::string>& arguments) override;

private:
    std::optional<std::string> command_;
    std::deque<int> results_;
    int queries_ = 0;
    std::vector<std::vector<std::string>> started_;
};
