#pragma once

// Writes one block at a time to a file on a thread of its own, so that the
// caller makes the next block while the system copies the last one: for a
// sound decoded into a file, decoding and writing then take the time of the
// longer of the two instead of their sum.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "files/Threads.h"

class CBackgroundWriter {
public:
    CBackgroundWriter() = default;
    ~CBackgroundWriter() { Stop(); }
    CBackgroundWriter(const CBackgroundWriter&) = delete;
    CBackgroundWriter& operator=(const CBackgroundWriter&) = delete;

    // Starts writing count bytes at bytes to fd, at the file's offset; the
    // bytes must stay as they are until Wait. At most one write is in hand:
    // call Wait first. False, with nothing started, when the thread cannot
    // be made (a limit on threads or memory): then the caller writes itself,
    // and every later call is false at once.
    bool Start(int fd, const uint8_t* bytes, size_t count);
    // Waits for the write in hand; its errno, 0 when it was whole (and when
    // there was none).
    int Wait();
    // Waits for the write in hand and ends the thread.
    void Stop();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    CThread thread_;
    bool running_ = false;  // the thread is there
    bool unavailable_ = false;  // it could not be made: no second try
    bool busy_ = false;     // a write is in hand
    bool stop_ = false;
    int fd_ = -1;
    const uint8_t* bytes_ = nullptr;
    size_t count_ = 0;
    int error_ = 0;
};
