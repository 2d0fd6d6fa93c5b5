/*
 * Reads and writes whole files for the batch, handing back errno values instead of throwing them.
 * Reading loops over the POSIX calls directly; writing is left to WriteFileReplacing.
 */
#include "scoopa/ScoopaFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/PosixFiles.h"

namespace scoopa {

namespace {

// Closes the descriptor on every path out of the routine that opened it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

int ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) return errno;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return errno;
    // Opening a directory for reading succeeds on Linux, so it has to be turned away here.
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // The size is taken once; bytes appended to the file later are not read.
    bytes.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0);
    size_t done = 0;
    while (done < bytes.size()) {
        // One read may return fewer bytes than asked for, so each call continues at done.
        ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because later calls may change errno.
            int error = errno;
            bytes.clear();
            return error;
        }
        if (n == 0) break;  // the file shrank since fstat: keep what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return 0;
}

int WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    int error = 0;
    return WriteFileReplacing(path, bytes.data(), bytes.size(), &error) ? 0 : error;
}

}  // namespace scoopa
