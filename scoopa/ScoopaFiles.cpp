#include "scoopa/ScoopaFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace scoopa {

namespace {

// Closes the descriptor on every path out of the routine that opened it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now and reports the outcome; a failed close can mean lost data.
    int Close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) return errno;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    bytes.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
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
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.Get() < 0) return errno;
    int error = WriteAll(file.Get(), bytes);
    int closeError = file.Close();
    if (error == 0) error = closeError;
    if (error != 0) ::unlink(path.c_str());
    return error;
}

}  // namespace scoopa
