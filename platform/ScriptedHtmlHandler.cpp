/*
 * Plays the web-page handler from scripted values, and restores the desktop's own handler when
 * destroyed.
 */
#include "platform/ScriptedHtmlHandler.h"

#include "platform/Shell.h"

ScriptedHtmlHandler::ScriptedHtmlHandler() { SetHtmlHandler(this); }

ScriptedHtmlHandler::~ScriptedHtmlHandler() { SetHtmlHandler(nullptr); }

int ScriptedHtmlHandler::QueryOpenCommand(std::string& command) {
    // Counted before the check, so failed queries are included.
    ++queries_;
    if (!command_) return 2;
    command = *command_;
    return 0;
}

int ScriptedHtmlHandler::StartDetached(const std::vector<std::string>& arguments) {
    started_.push_back(arguments);
    if (results_.empty()) return kShellSuccess;
    const int result = results_.front();
    results_.pop_front();
    return result;
}
