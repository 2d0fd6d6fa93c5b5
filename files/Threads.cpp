/*
 * Runs a function on a POSIX thread with a chosen stack size and ties the thread to a movable
 * object. Start hands a heap copy of the function to RunBody, and started_ records whether a
 * thread is still to be joined or detached, so Join and Detach do nothing on an empty object.
 */
#include "files/Threads.h"

#include <cerrno>
#include <memory>
#include <new>
#include <utility>

namespace {

void* RunBody(void* body) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
    (*owned)();
    return nullptr;
}

}  // namespace

CThread::CThread(CThread&& other) noexcept
    : thread_(other.thread_), started_(std::exchange(other.started_, false)) {}

CThread& CThread::operator=(CThread&& other) noexcept {
    if (this != &other) {
        // A thread still held here is waited for first, since overwriting its handle would lose
        // it.
        Join();
        thread_ = other.thread_;
        started_ = std::exchange(other.started_, false);
    }
    return *this;
}

int CThread::Start(std::function<void()> body, size_t stackBytes) {
    if (started_) return EBUSY;
    std::function<void()>* handed = nullptr;
    try {
        handed = new std::function<void()>(std::move(body));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0) {
        // Without a thread, RunBody never takes ownership, so the function is freed here.
        delete handed;
        return error;
    }
    if (stackBytes != 0) error = pthread_attr_setstacksize(&attributes, stackBytes);
    if (error == 0) error = pthread_create(&thread_, &attributes, RunBody, handed);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete handed;
        return error;
    }
    started_ = true;
    return 0;
}

void CThread::Join() {
    if (!started_) return;
    pthread_join(thread_, nullptr);
    started_ = false;
}

void CThread::Detach() {
    if (!started_) return;
    pthread_detach(thread_);
    started_ = false;
}
