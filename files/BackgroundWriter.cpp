/*
 * Hands one block at a time from a caller to a lasting thread, with busy_ as the sign of whose
 * turn it is. Start fills in the job and sets busy_, Run writes it and clears busy_, and Wait
 * collects the error. The mutex guards the job's fields, but only a pointer to the bytes is
 * passed.
 */
#include "files/BackgroundWriter.h"

#include "files/PosixFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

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
    // Joined with the mutex released, because Run must take it again to see stop_ and return.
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
        int error = 0;
        // Written without the lock, so a Start made meanwhile returns false at once instead of
        // blocking.
        WriteAll(fd, bytes, count, &error);
        lock.lock();
        error_ = error;
        busy_ = false;
        changed_.notify_all();
    }
}
