#include "files/SameBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr size_t kChunk = 256 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to count bytes at offset, riding over short reads; the bytes read.
size_t ReadAt(int fd, uint8_t* buffer, size_t count, uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Opened for reading without following a link and without blocking on a
// FIFO; -1 for anything but a regular file.
int OpenRegular(const std::string& path, FileState& state) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !FileStateOf(fd, state)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool HoldSameBytes(const std::string& ours, const std::string& theirs, FileState* theirState) {
    FileState oursState, before;
    const Descriptor their(OpenRegular(theirs, before));
    if (their.get() < 0) return false;
    const Descriptor our(OpenRegular(ours, oursState));
    if (our.get() < 0 || oursState.size != before.size) return false;
    if (oursState.device == before.device && oursState.inode == before.inode) return false;  // one file, not two
    const std::unique_ptr<uint8_t[]> buffers(new (std::nothrow) uint8_t[2 * kChunk]);
    if (!buffers) return false;
    uint8_t* mine = buffers.get();
    uint8_t* other = buffers.get() + kChunk;
    for (uint64_t offset = 0; offset < before.size;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, before.size - offset));
        if (ReadAt(our.get(), mine, want, offset) != want || ReadAt(their.get(), other, want, offset) != want ||
            std::memcmp(mine, other, want) != 0)
            return false;
        offset += want;
    }
    // A file written meanwhile may have held other bytes where they were read.
    FileState after;
    if (!FileStateOf(their.get(), after) || after.size != before.size ||
        after.modifiedSeconds != before.modifiedSeconds || after.modifiedNanoseconds != before.modifiedNanoseconds)
        return false;
    if (theirState) *theirState = before;
    return true;
}
