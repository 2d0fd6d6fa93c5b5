/*
 * Turns the Exec line of a desktop entry into a program and its arguments in two passes.
 * ReadDesktopEntryExec finds the line and undoes the escapes of the string type; SplitExecLine
 * then applies the quoting rules, drops field codes and halves doubled percent signs. The passes
 * must run in this order, since a backslash meant for the quoting rules is itself escaped in the
 * file.
 */
#include "platform/DesktopEntry.h"

#include <fstream>

namespace {

std::string UnescapeString(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape, so it is kept as it stands.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:  // not an escape of the string type: kept for the Exec rules
            out += '\\';
            out += value[i];
            break;
        }
    }
    return out;
}

bool IsFieldCode(const std::string& argument) {
    return argument.size() == 2 && argument[0] == '%' &&
           std::string("fFuUdDnNickvm").find(argument[1]) != std::string::npos;
}

// Skips the second sign of each pair, so "%%%%" becomes "%%"; a lone '%' stays.
std::string ExpandPercents(const std::string& argument) {
    std::string out;
    for (size_t i = 0; i < argument.size(); ++i) {
        out += argument[i];
        if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
    }
    return out;
}

}  // namespace

std::optional<std::string> ReadDesktopEntryExec(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    bool inEntry = false;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Any other group header ends the entry, so an Exec key in a later group is not taken
            // for the program's own.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key != "Exec") continue;
        size_t start = equals + 1;
        while (start < line.size() && line[start] == ' ') ++start;
        return UnescapeString(line.substr(start));
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> SplitExecLine(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
            continue;
        }
        // Set before the quote is looked at, so that "" still yields an empty argument. Quoted and
        // bare parts run together: a"b c"d gives the one argument ab cd.
        inArgument = true;
        if (c != '"') {
            current += c;
            continue;
        }
        // A quoted part: up to the closing quote, with its escapes.
        for (++i;; ++i) {
            if (i >= line.size()) return std::nullopt;
            if (line[i] == '"') break;
            if (line[i] == '\\' && i + 1 < line.size() && std::string("\"`$\\").find(line[i + 1]) != std::string::npos)
                ++i;
            current += line[i];
        }
    }
    if (inArgument) arguments.push_back(current);

    // Field codes are dropped before the percent signs are halved; the other way round, "%%f"
    // would turn into "%f" and be lost.
    std::vector<std::string> result;
    for (const std::string& argument : arguments)
        if (!IsFieldCode(argument)) result.push_back(ExpandPercents(argument));
    return result;
}
