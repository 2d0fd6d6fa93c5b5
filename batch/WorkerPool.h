#pragma once

// The threads a batch runner hands its units to. They are kept from one
// batch to the next, so that a window's many short batches pay no thread
// start; a batch that asks for more than there are starts new ones, which
// begin its work at once. A thread the system will not start, or (under a
// limit on address space) one that would leave a worker too little memory,
// means fewer of them.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "files/Threads.h"

class CWorkerPool {
public:
    // Threads get stackBytes of stack (0: the system's default).
    explicit CWorkerPool(size_t stackBytes);
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Has count threads run task(worker), worker from 0, and returns at once
    // with the number that run it (0 when none could start). Threads that
    // are not there yet are started, each going straight to the task, as far
    // as the system lets them: under a limit on address space a thread is
    // started only while there is room for its stack and roomPerWorker for
    // every worker's work. When fewer than count run it, *error says why:
    // the errno of the start that failed, or ENOMEM for want of room. No
    // task may be running.
    size_t Start(size_t count, size_t roomPerWorker, int* error, std::function<void(size_t worker)> task);

    // Waits until every thread handed the task has returned from it.
    void Join();

private:
    void Loop(size_t index, uint64_t seen);

    const size_t stackBytes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void(size_t)> task_;
    uint64_t generation_ = 0;  // one more for every task handed over
    size_t assigned_ = 0;      // threads 0 .. assigned_ - 1 run the last task
    size_t running_ = 0;       // of those, the ones that have not returned
    bool stopping_ = false;
    std::vector<CThread> threads_;
};

// Whether this process runs under a limit on its address space (ulimit -v).
bool AddressSpaceIsLimited();
