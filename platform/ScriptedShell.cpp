#include "platform/ScriptedShell.h"

ScriptedShell::ScriptedShell() { SetShell(this); }

ScriptedShell::~ScriptedShell() { SetShell(nullptr); }

int ScriptedShell::Execute(const QString& verb, const std::string& file, const std::vector<std::string>& parameters) {
    requests_.push_back({verb, file, parameters});
    if (results_.empty()) return kShellSuccess;
    const int result = results_.front();
    results_.pop_front();
    return result;
}
