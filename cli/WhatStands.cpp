/*
 * Puts into words what occupies a path, for use in error messages; WhatBlocksFolder walks down a
 * folder's path and describes the first part that is not a directory.
 */
#include "cli/WhatStands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/PosixFiles.h"

namespace cli {

namespace {

std::string LinkTarget(const std::string& path) {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return "?";
        // readlink cuts a long target without an error, so a full buffer may hold only part of it:
        // 4096 bytes of 4096 means another try with 8192.
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string WhatStandsAt(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling link still counts as standing here.
    if (lstat(path.c_str(), &info) != 0) return {};
    if (!S_ISLNK(info.st_mode)) return FileKindText(info.st_mode);
    const std::string link = "a symbolic link to " + LinkTarget(path);
    if (stat(path.c_str(), &info) == 0) return link + ", which is " + FileKindText(info.st_mode);
    if (errno == ENOENT) return link + ", which does not exist";
    return link + ", which cannot be followed (" + SystemText(errno) + ")";
}

std::string WhatBlocksFolder(const std::string& folder) {
    // Starting at 1 passes over a leading slash: /a/b is tried as /a, then /a/b.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string name = folder.substr(0, end);
        struct stat info {};
        if (stat(name.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            const std::string standing = WhatStandsAt(name);
            if (standing.empty()) return {};
            return (end == std::string::npos || folder.find_first_not_of('/', end) == std::string::npos ? "it"
                                                                                                         : name) +
                   " is " + standing;
        }
        if (end == std::string::npos) return {};
    }
}

}  // namespace cli
