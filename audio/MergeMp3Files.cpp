#include "audio/MergeMp3Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "audio/Mp3Frames.h"
#include "files/PosixFiles.h"

namespace {

// An input's descriptor, closed when it goes.
class InputFile {
public:
    InputFile() = default;
    explicit InputFile(int fd) : fd_(fd) {}
    InputFile(InputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    InputFile& operator=(InputFile&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~InputFile() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Reads up to count bytes at offset, fewer only at the end of the file.
// -1 with errno on a read error.
ssize_t ReadAt(int fd, uint8_t* buffer, size_t count, uint64_t offset) {
    size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, buffer + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Where an input's MPEG audio lies: after its ID3v2 tags, before its
// trailing tags.
struct AudioExtent {
    uint64_t begin = 0;
    uint64_t end = 0;
    uint64_t size = 0;  // of the whole file
    ReasonCode refusal = ReasonCode::None;  // EmptyNotMp3, NoMpegFrames or NoMpegFramesAfterTag
};

// Finds the audio of the input through the buffer: its tags from their
// headers and footers, then the frames it begins with. False with errno
// when the file cannot be read.
bool FindAudio(int fd, uint8_t* buffer, AudioExtent& extent) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    extent.size = static_cast<uint64_t>(info.st_size);
    if (extent.size == 0) {
        // Empty, or a file whose size says nothing (of /proc): what a read gives tells.
        const ssize_t got = ReadAt(fd, buffer, kMergeChunkSize, 0);
        if (got < 0) return false;
        extent.refusal = got == 0 ? ReasonCode::EmptyNotMp3 : ReasonCode::NoMpegFrames;
        return true;
    }
    // ID3v2 tags one after the other, however large.
    while (extent.begin < extent.size) {
        const ssize_t got = ReadAt(fd, buffer, std::min<uint64_t>(kMergeChunkSize, extent.size - extent.begin), extent.begin);
        if (got < 0) return false;
        const size_t tags = LeadingTagsSize({buffer, static_cast<size_t>(got)});
        if (tags == 0) break;
        extent.begin = std::min<uint64_t>(extent.begin + tags, extent.size);
    }
    // The tags at the end, a window at a time from the end back.
    extent.end = extent.size;
    while (extent.end > extent.begin) {
        const size_t window = static_cast<size_t>(std::min<uint64_t>(kMergeChunkSize, extent.end - extent.begin));
        const ssize_t got = ReadAt(fd, buffer, window, extent.end - window);
        if (got < 0) return false;
        if (static_cast<size_t>(got) != window) break;  // cut meanwhile: the copy ends where the file does
        const size_t tags = TrailingTagsSize({buffer, window});
        extent.end -= std::min<uint64_t>(tags, extent.end - extent.begin);
        if (tags < window) break;  // the tags begin inside the window: nothing before them is one
    }
    // The frames: the first of them, as far as the buffer goes.
    const ssize_t got =
        ReadAt(fd, buffer, static_cast<size_t>(std::min<uint64_t>(kMergeChunkSize, extent.end - extent.begin)), extent.begin);
    if (got < 0) return false;
    if (extent.begin >= extent.end || !StartsWithMpegAudio({buffer, static_cast<size_t>(got)}))
        extent.refusal = extent.begin > 0 ? ReasonCode::NoMpegFramesAfterTag : ReasonCode::NoMpegFrames;
    return true;
}

enum class CopyOutcome { Done, ReadFailed, WriteFailed };

// Copies the bytes from `from` to `to` of the input (fewer when the file was
// cut meanwhile); errno tells why it failed.
CopyOutcome CopyRange(int in, int out, uint8_t* buffer, uint64_t from, uint64_t to) {
    while (from < to) {
        const ssize_t got = ReadAt(in, buffer, static_cast<size_t>(std::min<uint64_t>(kMergeChunkSize, to - from)), from);
        if (got < 0) return CopyOutcome::ReadFailed;
        if (got == 0) break;
        int error = 0;
        if (!WriteAll(out, buffer, static_cast<size_t>(got), &error)) {
            errno = error;
            return CopyOutcome::WriteFailed;
        }
        from += static_cast<uint64_t>(got);
    }
    return CopyOutcome::Done;
}

// Copies the audio of every input that can be opened into out and flushes
// it to disk.
Mp3JoinResult WriteJoined(const std::vector<std::string>& inputs, int out, bool failOnUnopened) {
    Mp3JoinResult result;
    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kMergeChunkSize]);
    if (!buffer) {
        result.error = ENOMEM;
        return result;
    }
    auto failed = [&result](CopyOutcome outcome, const std::string& input) {
        result.error = errno;
        if (outcome == CopyOutcome::ReadFailed) {
            result.failedInput = input;
            result.inputReason = Reason::System(ReasonCode::CannotRead, result.error);
        }
        return result;
    };
    // The last input joined, open until another is: its trailing tags end
    // the output unless one follows.
    InputFile last;
    AudioExtent lastExtent;
    const std::string* lastInput = nullptr;
    for (const std::string& input : inputs) {
        Reason reason;
        errno = 0;
        InputFile in(OpenRegularFile(input, &reason));  // a FIFO would block; a folder is no MP3 file
        if (!in && failOnUnopened) {
            result.error = errno != 0 ? errno : EINVAL;  // no system error: not a regular file
            result.failedInput = input;
            result.inputReason = reason;
            return result;
        }
        if (!in) {  // gone or locked since it was listed
            result.skipped.push_back(input);
            continue;
        }
        AudioExtent extent;
        if (!FindAudio(in.fd(), buffer.get(), extent)) return failed(CopyOutcome::ReadFailed, input);
        if (extent.refusal != ReasonCode::None) {
            result.failedInput = input;
            result.inputReason = extent.refusal;
            return result;
        }
        const uint64_t from = result.joined == 0 ? 0 : extent.begin;  // the first file keeps its leading tag
        const CopyOutcome outcome = CopyRange(in.fd(), out, buffer.get(), from, extent.end);
        if (outcome != CopyOutcome::Done) return failed(outcome, input);
        last = std::move(in);
        lastExtent = extent;
        lastInput = &input;
        ++result.joined;
    }
    if (last) {
        const CopyOutcome outcome = CopyRange(last.fd(), out, buffer.get(), lastExtent.end, lastExtent.size);
        if (outcome != CopyOutcome::Done) return failed(outcome, *lastInput);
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
