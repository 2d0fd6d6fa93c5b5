#pragma once

// Threads started with the stack they need rather than the 8 MiB a thread
// gets by default: under a limit on address space (ulimit -v) every stack
// counts against the movies. A thread the system will not start is an
// answer the caller acts on (fewer workers, the work done in place), never
// an exception that ends the program.

#include <pthread.h>

#include <cstddef>
#include <functional>

// An extraction with its MP3 encoding runs in 128 KiB of stack; a worker
// gets room to spare. A thread that only waits and writes needs next to none.
constexpr size_t kWorkerStackBytes = 2 << 20;
constexpr size_t kSmallStackBytes = 256 << 10;

class CThread {
public:
    CThread() = default;
    ~CThread() { Join(); }
    CThread(CThread&& other) noexcept;
    CThread& operator=(CThread&& other) noexcept;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Runs body on a new thread with a stack of stackBytes (0: the system's
    // default). 0, or the errno of why the system would not start it (then
    // body does not run).
    int Start(std::function<void()> body, size_t stackBytes);
    bool Started() const { return started_; }
    // Waits for the thread to end; nothing when none was started.
    void Join();
    // Lets the thread run on its own: nothing will wait for it.
    void Detach();

private:
    pthread_t thread_{};
    bool started_ = false;
};
