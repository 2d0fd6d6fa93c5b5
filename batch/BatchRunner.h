#pragma once

// A batch: units of work run side by side on worker threads while the
// calling thread takes in what they give and does its own duties (a
// terminal's progress line, a window's events). sonfex-cli's --jobs and the
// window's batches both run on it.
//
// - Units start lowest first, each as soon as a worker is free, except that
//   the units of a chain run one after the other in the chain's order: the
//   next starts once the one before it has ended, so no two of a chain are
//   ever at work at once.
// - As many workers as asked for, no more than there are units that can be
//   at work at once; fewer when the system will not start more threads. With
//   none the calling thread works the units itself, one between two rounds
//   of its own duties.
// - Cancel stops the batch between units: every unit in hand completes and
//   is handed back, no other starts.
// - Units are handed back on the calling thread, in list order or as each
//   ends.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CWorkerPool;

// Memory a worker is to have for its unit beyond its stack (a movie's
// image, buffers, the encoder): under a limit on address space a worker is
// started only while there is room for that much for each.
constexpr size_t kRoomPerWorker = 16 << 20;

// How a unit's work ended.
enum class UnitEnd {
    kWorked,       // it returned
    kOutOfMemory,  // it threw std::bad_alloc: the unit failed, the batch goes on
};

// When the calling thread is handed each unit.
enum class Handback {
    kListOrder,   // once it and every unit before it have ended (a command line's lines)
    kAsFinished,  // as soon as it has ended (a window's rows)
};

// Where a batch stands, for the calling thread's duties.
struct BatchProgress {
    size_t done = 0;             // units whose work has ended
    std::vector<size_t> inHand;  // units at work, lowest first
};

struct BatchJob {
    size_t units = 0;
    // Units that must run one after the other, in the order given; each
    // unit in one chain at most. Units in none run on their own.
    std::vector<std::vector<size_t>> chains;
    // Units at work at once, each on a worker thread of its own.
    size_t workers = 1;
    // With one worker asked for, the calling thread is that worker and
    // starts no thread. A window, whose thread must go on handling events
    // during a long unit, leaves this off.
    bool callerMayWork = false;
    Handback handback = Handback::kListOrder;
    // How often the calling thread does its duties while workers are at
    // work; zero: whenever a unit ends. Ending units wake it only when this
    // is zero: a batch of thousands of tiny units then pays no thread
    // switch for each.
    std::chrono::milliseconds interval{0};
    size_t roomPerWorker = kRoomPerWorker;

    // Unit's work, on a worker thread (or the calling thread when no worker
    // thread runs). worker (below workers) tells which worker runs it, for
    // what a worker keeps from one unit to the next. It throws nothing but
    // std::bad_alloc, and shares nothing with the calling thread but the
    // unit's own results, which done then reads.
    std::function<void(size_t unit, size_t worker)> work;
    // On the calling thread, once for every unit whose work ran.
    std::function<void(size_t unit, UnitEnd end)> done;
    // The calling thread's own duties, on it: before each unit it works
    // itself (with that unit in hand), every interval while workers are at
    // work, and once at the end. May be empty.
    std::function<void(const BatchProgress& progress)> between;
    // Once, before any unit is handed back (and before any starts when none
    // could), when fewer workers than wanted could be started: how many were
    // (0: the calling thread works the units), how many were wanted, and the
    // errno of why not more. May be empty.
    std::function<void(size_t started, size_t wanted, int error)> fewerWorkers;
};

// What runs batches. The window takes its runner through this, so that a
// test can put one in its place that goes a unit at a time.
class IBatchRunner {
public:
    virtual ~IBatchRunner() = default;

    // Runs the job and returns the number of units handed back. One batch
    // at a time: nothing the job calls may run another on this runner.
    virtual size_t Run(const BatchJob& job) = 0;

    // Stops the batch that runs now after its units in hand; from any
    // thread. Nothing when no batch runs.
    virtual void Cancel() = 0;
};

// Batches on threads of its own, kept from one batch to the next.
class CBatchRunner final : public IBatchRunner {
public:
    // Its worker threads get stackBytes of stack (0: the system's default).
    explicit CBatchRunner(size_t stackBytes);
    ~CBatchRunner() override;

    size_t Run(const BatchJob& job) override;
    void Cancel() override;

    struct Schedule;

private:
    const std::unique_ptr<CWorkerPool> pool_;
    std::mutex runningMutex_;
    Schedule* running_ = nullptr;  // the batch that runs now, for Cancel
};
