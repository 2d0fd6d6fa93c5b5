#pragma once

// Reasons in the tests: printed readably when an expectation fails, and
// carried across a pipe from a child process.

#include <cstdio>
#include <ostream>
#include <string>

#include "files/Reason.h"

inline void PrintTo(const Reason& reason, std::ostream* os) {
    *os << "{code " << static_cast<int>(reason.code) << ", errno " << reason.error << ", numbers " << reason.numbers[0]
        << " " << reason.numbers[1] << " " << reason.numbers[2] << ", name \"" << reason.name << "\"}";
}

inline std::ostream& operator<<(std::ostream& os, const Reason& reason) {
    PrintTo(reason, &os);
    return os;
}

namespace testsupport {

// A file that could not be written, for that errno.
inline Reason CannotWrite(int error) { return Reason::System(ReasonCode::CannotWrite, error); }

// One line of text (the name must hold no newline).
inline std::string ReasonLine(const Reason& reason) {
    char head[128];
    std::snprintf(head, sizeof head, "%d %d %lld %lld %lld ", static_cast<int>(reason.code), reason.error,
                  static_cast<long long>(reason.numbers[0]), static_cast<long long>(reason.numbers[1]),
                  static_cast<long long>(reason.numbers[2]));
    return head + reason.name;
}

inline Reason ReasonOfLine(const std::string& line) {
    Reason reason;
    int code = 0, used = 0;
    long long a = 0, b = 0, c = 0;
    if (std::sscanf(line.c_str(), "%d %d %lld %lld %lld %n", &code, &reason.error, &a, &b, &c, &used) < 5) return {};
    reason.code = static_cast<ReasonCode>(code);
    reason.numbers = {a, b, c};
    reason.name = line.substr(static_cast<size_t>(used));
    return reason;
}

}  // namespace testsupport
