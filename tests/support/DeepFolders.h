#pragma once

// A chain of folders whose whole path is longer than the system accepts in
// one name (4096 bytes): made, filled and removed through folder
// descriptors, since no call can reach its bottom by path.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

class DeepFolders {
public:
    // levels folders named name, the first inside parent.
    DeepFolders(const std::string& parent, const std::string& name, int levels) : parent_(parent), name_(name) {
        int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open " + parent);
        fds_.push_back(fd);
        for (int level = 1; level <= levels; ++level) {
            if (mkdirat(fd, name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat failed");
            fd = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) throw std::runtime_error("openat failed");
            fds_.push_back(fd);
        }
    }

    ~DeepFolders() {
        RemoveTree(fds_[0], name_);
        for (const int fd : fds_) close(fd);
    }

    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    // The path of the folder at level (0: the parent).
    std::string PathOf(int level) const {
        std::string path = parent_;
        for (int i = 0; i < level; ++i) path += "/" + name_;
        return path;
    }

    // Writes a file into the folder at level.
    void Put(int level, const std::string& file, const Bytes& bytes) const {
        const int fd = openat(fds_.at(level), file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + file);
        const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fd);
        if (!written) throw std::runtime_error("cannot write " + file);
    }

    // The names in the folder at level, sorted.
    std::vector<std::string> List(int level) const {
        std::vector<std::string> names;
        DIR* dir = fdopendir(dup(fds_.at(level)));
        if (dir == nullptr) return names;
        rewinddir(dir);
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static void RemoveTree(int parentFd, const std::string& name) {
        const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            DIR* dir = fdopendir(fd);
            std::vector<std::string> names;
            while (const dirent* entry = readdir(dir)) {
                const std::string child = entry->d_name;
                if (child != "." && child != "..") names.push_back(child);
            }
            for (const std::string& child : names) {
                if (unlinkat(fd, child.c_str(), 0) != 0) RemoveTree(fd, child);
            }
            closedir(dir);
        }
        unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
    }

    std::string parent_;
    std::string name_;
    std::vector<int> fds_;  // the parent, then each level
};

}  // namespace testsupport
