#pragma once

// A batch: units of work run side by side on worker threads while the
// calling thread takes in what they give and does its own duties (a
// terminal's progress line, a window's events). sonfex-cli's --jobs and the
// window's batches both run on it.
//
// - Units start lowest first, each as soon as a worker is free, except that
//   the units of a chain run one after the other in the chain's order: the
//   next starts once the one before it has ended, so no two of a chain are
//   ever at work at once. With several workers and the units' sizes given,
//   the largest start first instead (a chain counting all its units still
//   to come), so that the batch does not end waiting on a large unit
//   started last.
// - A unit's work may split off parts of itself (a movie's sounds to encode),
//   which any free worker takes before any unit not begun yet; the unit ends
//   once its work and all its parts have returned.
// - As many workers as asked for, no more than there are units that can be
//   at work at once (unless units split); fewer when the system will not
//   start more threads. With none the calling thread works the units
//   itself, one between two rounds of its own duties.
// - A work that could not open a file for want of descriptors, while others
//   hold theirs, runs again from the start once fewer works are at once;
//   the batch goes on with fewer from then on.
// - Cancel stops the batch between units: every unit in hand completes
//   (its parts included) and is handed back, no other starts.
// - Units are handed back on the calling thread, in list order or as each
//   ends.

#include <chrono>
#include <cstddef>
#include <cstdint>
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
    kWorked,       // it returned, and so did its parts
    kOutOfMemory,  // it, or one of its parts, threw std::bad_alloc: the unit failed, the batch goes on
};

// When the calling thread is handed each unit.
enum class Handback {
    kListOrder,   // once it and every unit before it have ended (a command line's lines)
    kAsFinished,  // as soon as it has ended (a window's rows)
};

// Where a batch stands, for the calling thread's duties.
struct BatchProgress {
    size_t done = 0;             // units whose work has ended
    std::vector<size_t> inHand;  // units at work (or their parts), lowest first
};

// What the work of a unit, or of one of its parts, is given.
class IBatchWork {
public:
    // The worker that runs it (below the job's workers), for what a worker
    // keeps from one unit to the next.
    virtual size_t Worker() const = 0;
    // Splits off a part of the unit's work: part(work) runs on whichever
    // worker is free first (this one too, once this work has returned),
    // before any unit that has not begun, and also after a Cancel. size
    // ranks it among the parts waiting, the largest first (with several
    // workers). A part that throws std::bad_alloc ends its unit as
    // kOutOfMemory. Throws std::bad_alloc itself when there is no memory to
    // note the part: the work then does that part itself.
    virtual void AddPart(uint64_t size, std::function<void(IBatchWork& part)> part) = 0;
    // This work could not open a file for want of descriptors (error: EMFILE
    // or ENFILE). True when other works are at work, holding theirs: the
    // batch runs this work again from its start once fewer are at once, and
    // goes on with fewer from then on; the work then leaves nothing of this
    // try behind and returns. False when it is the only work at hand, which
    // fewer works cannot help: the failure stands.
    virtual bool RunAgainWithFewer(int error) = 0;

protected:
    ~IBatchWork() = default;
};

struct BatchJob {
    size_t units = 0;
    // Units that must run one after the other, in the order given; each
    // unit in one chain at most. Units in none run on their own.
    std::vector<std::vector<size_t>> chains;
    // How much work each unit is (a movie's bytes, say), for largest first;
    // empty: all alike. One worker takes the units in list order whatever
    // their sizes.
    std::vector<uint64_t> sizes;
    // Units at work at once, each on a worker thread of its own.
    size_t workers = 1;
    // The units' work may split off parts (IBatchWork::AddPart): the
    // workers asked for are started however few units there are.
    bool unitsSplit = false;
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
    // thread runs). It throws nothing but std::bad_alloc, and shares nothing
    // with the calling thread but the unit's own results, which done then
    // reads.
    std::function<void(size_t unit, IBatchWork& work)> work;
    // On the calling thread, once for every unit whose work ran, once its
    // parts have run too.
    std::function<void(size_t unit, UnitEnd end)> done;
    // The calling thread's own duties, on it: before each unit or part it
    // works itself (with that unit in hand), every interval while workers
    // are at work, and once at the end. May be empty.
    std::function<void(const BatchProgress& progress)> between;
    // Once, before any unit is handed back (and before any starts when none
    // could), when fewer workers than wanted could be started: how many were
    // (0: the calling thread works the units), how many were wanted, and the
    // errno of why not more. May be empty.
    std::function<void(size_t started, size_t wanted, int error)> fewerWorkers;
    // Once, on the calling thread, when a work first ran out of descriptors
    // and the batch went on with fewer at once: how many works were at work
    // then (that one included) and the errno. May be empty.
    std::function<void(size_t atWork, int error)> fewerForFiles;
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
