#pragma once
// The desktop's opener (xdg-open) replaced for tests by a script that records
// what it was asked to open and ends as told, and a wait for it to end.

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>

#include "support/Bytes.h"

namespace testsupport {

// Writes folder/name, a script that appends its argument to folder/opened
// and then says errorLine on stderr (when not empty) and exits with status.
inline std::string WriteOpener(const std::string& folder, const std::string& name, int status,
                               const std::string& errorLine = {}) {
    const std::string path = folder + "/" + name;
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + folder + "/opened'\n";
    if (!errorLine.empty()) {
        std::string quoted;  // inside single quotes, a quote is written '\''
        for (const char c : errorLine) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        script += "printf '%s\\n' '" + quoted + "' >&2\n";
    }
    script += "exit " + std::to_string(status) + "\n";
    WriteFile(path, Bytes(script.begin(), script.end()));
    chmod(path.c_str(), 0755);
    return path;
}

// Handles events until condition holds; false when it still does not after
// 60 s (a deadline for a test that would otherwise hang, not a timing).
inline bool ProcessEventsUntil(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace testsupport
