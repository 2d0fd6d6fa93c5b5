// What a test's units wait for on their workers: a condition the other units
// or the test's own thread make true. The deadline only keeps a broken
// scheduler from hanging the test; a wait that reaches it fails.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace testsupport {

class Conditions {
public:
    void Set(int what) {
        std::lock_guard lock(mutex_);
        set_.insert(what);
        changed_.notify_all();
    }
    // False when the deadline passed first.
    bool WaitFor(int what) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return set_.count(what) != 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<int> set_;
};

}  // namespace testsupport
