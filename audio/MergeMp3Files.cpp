#include "audio/MergeMp3Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <new>
#include <random>

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash + 1);  // "/" for a file in the root
}

// Creates a file of our own under a fresh name in folder (which is empty or
// ends in '/'), never through a link. -1 with errno set on failure.
int CreateTemporary(const std::string& folder, std::string& name) {
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016" PRIx64, static_cast<uint64_t>(random()));
        name = folder + (folder.back() == '/' ? "" : "/") + ".sonfex-merge-" + suffix + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Opens a listed file for reading; -1 when it cannot be opened or is not a
// regular file (a FIFO would block, a folder or a device is no MP3 file).
int OpenInput(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// False with errno set when the file takes no more.
bool WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

enum class CopyOutcome { Done, ReadFailed, WriteFailed };

// Copies the input from where it stands to its end; errno tells why it failed.
CopyOutcome CopyToEnd(int in, int out, char* buffer) {
    for (;;) {
        const ssize_t got = read(in, buffer, kMergeChunkSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            return CopyOutcome::ReadFailed;
        }
        if (got == 0) return CopyOutcome::Done;
        if (!WriteAll(out, buffer, static_cast<size_t>(got))) return CopyOutcome::WriteFailed;
    }
}

// Copies every input that can be opened into out and flushes it to disk.
Mp3JoinResult WriteJoined(const std::vector<std::string>& inputs, int out) {
    Mp3JoinResult result;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kMergeChunkSize]);
    if (!buffer) {
        result.error = ENOMEM;
        return result;
    }
    for (const std::string& input : inputs) {
        const int in = OpenInput(input);
        if (in < 0) continue;  // gone or locked since it was listed
        const CopyOutcome outcome = CopyToEnd(in, out, buffer.get());
        const int error = errno;
        close(in);
        if (outcome != CopyOutcome::Done) {
            result.error = error;
            if (outcome == CopyOutcome::ReadFailed) result.failedInput = input;
            return result;
        }
        ++result.joined;
    }
    // The data is on disk before the name points to it.
    if (fsync(out) != 0 && errno != EINVAL) {
        result.error = errno;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace

Mp3JoinResult JoinMp3Files(const std::vector<std::string>& inputs, const std::string& outputPath) {
    Mp3JoinResult result;
    if (outputPath.empty() || outputPath.back() == '/') {
        result.error = EISDIR;
        return result;
    }

    // A file the user protected against writing is not replaced behind its back.
    struct stat existing {};
    const bool replacing = lstat(outputPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (replacing && faccessat(AT_FDCWD, outputPath.c_str(), W_OK, AT_EACCESS) != 0) {
        result.error = errno;
        return result;
    }

    std::string temporary;
    const int out = CreateTemporary(FolderOf(outputPath), temporary);
    if (out < 0) {
        result.error = errno;
        return result;
    }
    // Not every file system keeps modes; the copy does not depend on them.
    if (replacing) (void)fchmod(out, existing.st_mode & 07777);

    result = WriteJoined(inputs, out);
    if (close(out) != 0 && result.ok) {
        result.ok = false;
        result.error = errno;
    }
    if (result.ok && rename(temporary.c_str(), outputPath.c_str()) != 0) {
        result.ok = false;
        result.error = errno;
    }
    if (!result.ok) {
        unlink(temporary.c_str());  // ours alone: created above with O_EXCL
        result.joined = 0;
    }
    return result;
}
