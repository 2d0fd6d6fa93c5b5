#include "audio/MergeMp3Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "files/PosixFiles.h"

namespace {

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
        int error = 0;
        if (!WriteAll(out, reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(got), &error)) {
            errno = error;
            return CopyOutcome::WriteFailed;
        }
    }
}

// Copies every input that can be opened into out and flushes it to disk.
Mp3JoinResult WriteJoined(const std::vector<std::string>& inputs, int out, bool failOnUnopened) {
    Mp3JoinResult result;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kMergeChunkSize]);
    if (!buffer) {
        result.error = ENOMEM;
        return result;
    }
    for (const std::string& input : inputs) {
        Reason reason;
        errno = 0;
        const int in = OpenRegularFile(input, &reason);  // a FIFO would block; a folder is no MP3 file
        if (in < 0 && failOnUnopened) {
            result.error = errno != 0 ? errno : EINVAL;  // no system error: not a regular file
            result.failedInput = input;
            result.inputReason = reason;
            return result;
        }
        if (in < 0) {  // gone or locked since it was listed
            result.skipped.push_back(input);
            continue;
        }
        const CopyOutcome outcome = CopyToEnd(in, out, buffer.get());
        const int error = errno;
        close(in);
        if (outcome != CopyOutcome::Done) {
            result.error = error;
            if (outcome == CopyOutcome::ReadFailed) {
                result.failedInput = input;
                result.inputReason = Reason::System(ReasonCode::CannotRead, error);
            }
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

Mp3JoinResult JoinMp3Files(const std::vector<std::string>& inputs, const std::string& outputPath,
                           const Mp3JoinOptions& options) {
    Mp3JoinResult result;
    if (outputPath.empty() || outputPath.back() == '/') {
        result.error = EISDIR;
        return result;
    }

    // A file the user protected against writing is not replaced behind its back.
    struct stat existing {};
    const bool replacing =
        options.replaceOutput && lstat(outputPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (replacing && faccessat(AT_FDCWD, outputPath.c_str(), W_OK, AT_EACCESS) != 0) {
        result.error = errno;
        return result;
    }

    std::string temporary;
    int error = 0;
    const int out = CreateTemporaryBeside(outputPath, temporary, &error);
    if (out < 0) {
        result.error = error;
        return result;
    }
    // Not every file system keeps modes; the copy does not depend on them.
    if (replacing) (void)fchmod(out, existing.st_mode & 07777);

    try {
        result = WriteJoined(inputs, out, options.failOnUnopenedInput);
    } catch (const std::bad_alloc&) {
        result = Mp3JoinResult{};  // the temporary file goes below, as for any failure
        result.error = ENOMEM;
    }
    if (close(out) != 0 && result.ok) {
        result.ok = false;
        result.error = errno;
    }
    if (result.ok && !PublishFile(temporary, outputPath, options.replaceOutput, &error)) {
        result.ok = false;
        result.error = error;
    }
    if (!result.ok) {
        DiscardTemporary(temporary);
        result.joined = 0;
    }
    return result;
}
