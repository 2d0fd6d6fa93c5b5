#include "files/BackgroundWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

// Writes everything, riding over short writes and interruptions; the errno
// of a failure (ENOSPC for a write that takes nothing).
int WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, std::min<size_t>(count, 1u << 30));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : ENOSPC;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

bool CBackgroundWriter::Start(int fd, const uint8_t* bytes, size_t count) {
    std::unique_lock lock(mutex_);
    if (busy_ || unavailable_) return false;
    if (!running_) {
        stop_ = false;
        if (thread_.Start([this] { Run(); }, kSmallStackBytes) != 0) {
            unavailable_ = true;
            return false;
        }
        running_ = true;
    }
    fd_ = fd;
    bytes_ = bytes;
    count_ = count;
    error_ = 0;
    busy_ = true;
    changed_.notify_all();
    return true;
}

int CBackgroundWriter::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return std::exchange(error_, 0);
}

void CBackgroundWriter::Stop() {
    {
        std::unique_lock lock(mutex_);
        if (!running_) return;
        changed_.wait(lock, [this] { return !busy_; });
        stop_ = true;
        changed_.notify_all();
    }
    thread_.Join();
    running_ = false;
}

void CBackgroundWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stop_; });
        if (!busy_) return;
        const int fd = fd_;
        const uint8_t* bytes = bytes_;
        const size_t count = count_;
        lock.unlock();
        const int error = WriteAll(fd, bytes, count);
        lock.lock();
        error_ = error;
        busy_ = false;
        changed_.notify_all();
    }
}
