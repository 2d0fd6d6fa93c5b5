#include "swf/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::string SystemText(int error) {
    char buffer[256];
    // The GNU strerror_r: thread-safe, returns the text (maybe not in buffer).
    return strerror_r(error, buffer, sizeof buffer);
}

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

std::string NotRegular(mode_t mode) { return std::string("not a regular file (") + KindOf(mode) + ")"; }

}  // namespace

int OpenRegularFile(const std::string& path, std::string* reason) {
    std::string why;
    struct stat info {};
    // Looked at before opening, so that no device is opened at all; checked
    // again on the open descriptor in case the name changed in between.
    if (stat(path.c_str(), &info) != 0) {
        why = "cannot open: " + SystemText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = NotRegular(info.st_mode);
    } else {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            why = "cannot open: " + SystemText(errno);
        } else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            why = NotRegular(info.st_mode);
            close(fd);
        } else {
            const int flags = fcntl(fd, F_GETFL);
            if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            return fd;
        }
    }
    if (reason) *reason = why;
    return -1;
}

bool NameIsFree(const std::string& path, int* error) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (error) *error = EEXIST;
        return false;
    }
    if (error) *error = errno;
    return errno == ENOENT;
}

int CreateExclusive(const std::string& path, int* error, unsigned mode) {
    // O_NONBLOCK cannot matter for a new file, but keeps any open of a FIFO
    // from blocking should the flags ever change; it is cleared for writing.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error) *error = errno;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        if (error) *error = errno;
        DiscardCreatedFile(fd, path);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count, int* error) {
    while (count > 0) {
        const size_t chunk = std::min<size_t>(count, 1u << 30);
        const ssize_t written = write(fd, bytes, chunk);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (error) *error = written < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

void DiscardCreatedFile(int fd, const std::string& path) {
    struct stat opened {}, named {};
    if (fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
        unlink(path.c_str());
    }
    close(fd);
}
