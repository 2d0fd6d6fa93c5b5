#include "batch/WorkerPool.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "files/PosixFiles.h"

namespace {

// The stack a thread started with stackBytes gets.
size_t StackOf(size_t stackBytes) {
    if (stackBytes != 0) return stackBytes;
    pthread_attr_t attributes;
    size_t size = 8 << 20;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

}  // namespace

bool AddressSpaceIsLimited() {
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

CWorkerPool::CWorkerPool(size_t stackBytes) : stackBytes_(stackBytes) {}

CWorkerPool::~CWorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    threads_.clear();  // each joins as it goes
}

size_t CWorkerPool::Start(size_t count, size_t roomPerWorker, int* error, std::function<void(size_t)> task) {
    std::unique_lock lock(mutex_);
    task_ = std::move(task);
    ++generation_;
    assigned_ = std::min(count, threads_.size());
    running_ = assigned_;
    wake_.notify_all();
    const bool limited = threads_.size() < count && AddressSpaceIsLimited();
    int why = 0;
    while (assigned_ < count) {
        if (limited && !MemoryRoomFor(StackOf(stackBytes_) + (threads_.size() + 1) * roomPerWorker)) {
            why = ENOMEM;
            break;
        }
        try {
            threads_.reserve(threads_.size() + 1);
        } catch (const std::bad_alloc&) {
            why = ENOMEM;
            break;
        }
        // Counted before it starts, so that it finds itself assigned; the
        // lock is let go meanwhile, so that it starts on its unit at once.
        const size_t index = threads_.size();
        ++assigned_;
        ++running_;
        const uint64_t before = generation_ - 1;
        lock.unlock();
        CThread thread;
        why = thread.Start([this, index, before] { Loop(index, before); }, stackBytes_);
        lock.lock();
        if (why != 0) {
            --assigned_;
            --running_;
            break;
        }
        threads_.push_back(std::move(thread));
    }
    if (error != nullptr) *error = why;
    return assigned_;
}

void CWorkerPool::Join() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    task_ = nullptr;
}

void CWorkerPool::Loop(size_t index, uint64_t seen) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && index < assigned_); });
        if (stopping_) return;
        seen = generation_;
        // The task stays as it is until every thread handed it has returned.
        const std::function<void(size_t)>& task = task_;
        lock.unlock();
        task(index);
        lock.lock();
        if (--running_ == 0) done_.notify_all();
    }
}
