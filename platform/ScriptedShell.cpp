/*
 * Records each shell request before answering it, so that FailLater can reach its failure handler
 * by index afterwards.
 */
#include "platform/ScriptedShell.h"

ScriptedShell::ScriptedShell() { SetShell(this); }

ScriptedShell::~ScriptedShell() { SetShell(nullptr); }

int ScriptedShell::Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters,
                           const ShellFailureHandler& onFailure) {
    requests_.push_back({verb, file, parameters, onFailure});
    if (results_.empty()) return kShellSuccess;
    // Copied and removed before the handler runs, so a handler that calls Execute again gets the
    // next answer, not this one.
    const Answer answer = results_.front();
    results_.pop_front();
    if (answer.result <= 32 && onFailure) onFailure(answer.result, answer.reason);
    return answer.result;
}

void ScriptedShell::FailLater(size_t request, int code, const QString& reason) {
    if (request >= requests_.size()) return;
    // A copy: the handler may start another request, which moves the list.
    const ShellFailureHandler handler = requests_[request].onFailure;
    if (handler) handler(code, reason);
}
