#include "batch/BatchRunner.h"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <new>

#include "batch/WorkerPool.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
// Ended units are handed back until the calling thread's duties are due;
// the clock is read after every so many of them.
constexpr size_t kUnitsBetweenClockReads = 16;

UnitEnd WorkUnit(const BatchJob& job, size_t unit, size_t worker) {
    try {
        job.work(unit, worker);
        return UnitEnd::kWorked;
    } catch (const std::bad_alloc&) {
        return UnitEnd::kOutOfMemory;
    }
}

}  // namespace

// Which units may start, which are at work and which have ended, shared by
// the workers and the calling thread under its mutex. Nothing a worker does
// here allocates: the vectors hold room for every unit from the start.
struct CBatchRunner::Schedule {
    Schedule(const BatchJob& job, size_t mostInHand) : units(job.units), nextInChain(job.units, kNone) {
        std::vector<char> waits(units, 0);
        for (const std::vector<size_t>& chain : job.chains) {
            for (size_t i = 1; i < chain.size(); ++i) {
                nextInChain[chain[i - 1]] = chain[i];
                waits[chain[i]] = 1;
            }
        }
        ready.reserve(units);
        for (size_t unit = 0; unit < units; ++unit)
            if (!waits[unit]) ready.push_back(unit);  // in order: a heap already
        inHand.reserve(mostInHand);
        ended.resize(units);
        endOf.resize(units);
    }

    // Units that may start at once at the outset: more workers would idle.
    size_t Startable() const { return ready.size(); }

    // The next unit that may start, or kNone when none is left for this
    // batch (or it is cancelled).
    size_t Take() {
        if (stop || ready.empty()) return kNone;
        std::pop_heap(ready.begin(), ready.end(), std::greater<>());
        const size_t unit = ready.back();
        ready.pop_back();
        inHand.insert(std::upper_bound(inHand.begin(), inHand.end(), unit), unit);
        if (++taken == units) startable.notify_all();  // the workers that wait have nothing left
        return unit;
    }

    // Take for a worker: waits while the only units left wait for one in hand.
    size_t TakeOrWait(std::unique_lock<std::mutex>& lock) {
        startable.wait(lock, [this] { return stop || !ready.empty() || taken == units; });
        return Take();
    }

    void End(size_t unit, UnitEnd end) {
        inHand.erase(std::find(inHand.begin(), inHand.end(), unit));
        endOf[unit] = end;
        ended[endedCount++] = unit;
        if (const size_t next = nextInChain[unit]; next != kNone) {
            ready.push_back(next);
            std::push_heap(ready.begin(), ready.end(), std::greater<>());
            startable.notify_one();
        }
        if (wakeOnEachEnd) changed.notify_one();
    }

    const size_t units;
    std::mutex mutex;
    std::condition_variable startable;  // workers wait here for a unit that may start
    std::condition_variable changed;    // the calling thread waits here
    std::vector<size_t> nextInChain;    // the unit that waits for each, or kNone
    std::vector<size_t> ready;          // units that may start: a heap, lowest on top
    std::vector<size_t> inHand;         // units at work, lowest first
    std::vector<size_t> ended;          // units in the order they ended, endedCount of them
    std::vector<UnitEnd> endOf;
    size_t taken = 0;
    size_t endedCount = 0;
    size_t working = 0;  // worker threads still in the batch
    bool stop = false;   // cancelled: no unit starts any more
    bool wakeOnEachEnd = false;
};

namespace {

// The calling thread's side of handing units back: which have ended as far
// as it has looked, and which it has handed back.
class CHandback {
public:
    CHandback(const BatchJob& job, const CBatchRunner::Schedule& schedule)
        : job_(job), schedule_(schedule), seen_(job.handback == Handback::kListOrder ? job.units : 0, 0) {}

    // Hands back what has ended among the first endedCount (in list order:
    // what all units before it have too; all of them once over, no unit
    // being at work any more). Stops early once due has passed.
    void Take(size_t endedCount, bool over, std::chrono::steady_clock::time_point due) {
        const bool listOrder = job_.handback == Handback::kListOrder;
        if (listOrder) {
            for (; looked_ < endedCount; ++looked_) seen_[schedule_.ended[looked_]] = 1;
        }
        for (size_t n = 1;; ++n) {
            size_t unit = kNone;
            if (!listOrder) {
                if (cursor_ == endedCount) return;
                unit = schedule_.ended[cursor_++];
            } else {
                while (over && cursor_ < job_.units && !seen_[cursor_]) ++cursor_;  // never started
                if (cursor_ == job_.units || !seen_[cursor_]) return;
                unit = cursor_++;
            }
            ++handed_;
            if (job_.done) job_.done(unit, schedule_.endOf[unit]);
            if (job_.interval.count() > 0 && n % kUnitsBetweenClockReads == 0 &&
                std::chrono::steady_clock::now() >= due)
                return;
        }
    }

    size_t Handed() const { return handed_; }

private:
    const BatchJob& job_;
    const CBatchRunner::Schedule& schedule_;
    std::vector<char> seen_;  // list order: which units have ended, as far as looked_
    size_t looked_ = 0;
    size_t cursor_ = 0;  // list order: the next unit to hand back; else the next of schedule_.ended
    size_t handed_ = 0;
};

// The calling thread while workers are at work: it hands back what they
// have ended and does its duties, every interval or whenever a unit ends.
void TakeInFromWorkers(const BatchJob& job, CBatchRunner::Schedule& schedule, CHandback& handback) {
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + job.interval;
    for (;;) {
        size_t endedCount = 0;
        bool over = false;
        {
            std::lock_guard lock(schedule.mutex);
            endedCount = schedule.endedCount;
            over = schedule.working == 0;
        }
        handback.Take(endedCount, over, due);
        const bool allIn = over && handback.Handed() == endedCount;
        if (allIn || job.interval.count() == 0 || Clock::now() >= due) {
            if (job.between) {
                std::vector<size_t> inHand;
                {
                    std::lock_guard lock(schedule.mutex);
                    inHand = schedule.inHand;
                }
                job.between(BatchProgress{endedCount, std::move(inHand)});
            }
            due = Clock::now() + job.interval;
        }
        if (allIn) return;
        if (handback.Handed() < endedCount) continue;  // more to hand back once the duties are done
        std::unique_lock lock(schedule.mutex);
        if (job.interval.count() == 0)
            schedule.changed.wait(lock, [&] { return schedule.working == 0 || schedule.endedCount > endedCount; });
        else
            schedule.changed.wait_until(lock, due, [&] { return schedule.working == 0; });
    }
}

// No worker thread: the calling thread works the units, its duties before
// each, so that a Cancel seen there starts no other.
void WorkHere(const BatchJob& job, CBatchRunner::Schedule& schedule, CHandback& handback) {
    const auto never = std::chrono::steady_clock::time_point::max();
    for (;;) {
        size_t unit = kNone;
        {
            std::lock_guard lock(schedule.mutex);
            if (!schedule.stop && !schedule.ready.empty()) unit = schedule.ready.front();  // the lowest
        }
        if (unit == kNone) break;
        if (job.between) job.between(BatchProgress{schedule.endedCount, {unit}});
        {
            std::lock_guard lock(schedule.mutex);
            if (schedule.Take() == kNone) break;  // cancelled meanwhile; else it took unit
        }
        const UnitEnd end = WorkUnit(job, unit, 0);
        {
            std::lock_guard lock(schedule.mutex);
            schedule.End(unit, end);
        }
        handback.Take(schedule.endedCount, false, never);
    }
    handback.Take(schedule.endedCount, true, never);
    if (job.between) job.between(BatchProgress{schedule.endedCount, {}});
}

}  // namespace

CBatchRunner::CBatchRunner(size_t stackBytes) : pool_(std::make_unique<CWorkerPool>(stackBytes)) {}

CBatchRunner::~CBatchRunner() = default;

void CBatchRunner::Cancel() {
    std::lock_guard running(runningMutex_);
    if (running_ == nullptr) return;
    std::lock_guard lock(running_->mutex);
    running_->stop = true;
    running_->startable.notify_all();
}

size_t CBatchRunner::Run(const BatchJob& job) {
    // A limit on address space: glibc would reserve 64 MiB of it for each
    // thread's own arena, which the units need more.
    if (job.units > 0 && AddressSpaceIsLimited()) mallopt(M_ARENA_MAX, 1);

    const size_t asked = std::max<size_t>(job.workers, 1);
    Schedule schedule(job, std::min(asked, std::max<size_t>(job.units, 1)));
    schedule.wakeOnEachEnd = job.interval.count() == 0;
    CHandback handback(job, schedule);
    {
        std::lock_guard running(runningMutex_);
        running_ = &schedule;
    }
    // However the calling thread's part ends (no memory for a report), the
    // workers stop after their units in hand and are waited for: they use
    // what lives here.
    struct Finally {
        CBatchRunner& runner;
        Schedule& schedule;
        ~Finally() {
            {
                std::lock_guard lock(schedule.mutex);
                schedule.stop = true;
            }
            schedule.startable.notify_all();
            runner.pool_->Join();
            std::lock_guard running(runner.runningMutex_);
            runner.running_ = nullptr;
        }
    } finally{*this, schedule};

    // No more workers than units that can be at work at once.
    const size_t wanted = job.units == 0 ? 0 : std::min(asked, schedule.Startable());
    if (wanted > 1 || (wanted == 1 && !job.callerMayWork)) {
        // Counted before they start; those that do not are taken off after.
        schedule.working = wanted;
        int why = 0;
        const size_t workers = pool_->Start(wanted, job.roomPerWorker, &why, [&job, &schedule](size_t worker) {
            std::unique_lock lock(schedule.mutex);
            for (size_t unit; (unit = schedule.TakeOrWait(lock)) != kNone;) {
                lock.unlock();
                const UnitEnd end = WorkUnit(job, unit, worker);
                lock.lock();
                schedule.End(unit, end);
            }
            --schedule.working;
            schedule.changed.notify_one();
        });
        if (workers < wanted) {
            {
                std::lock_guard lock(schedule.mutex);
                schedule.working -= wanted - workers;
            }
            if (job.fewerWorkers) job.fewerWorkers(workers, wanted, why);
        }
        if (workers > 0) {
            TakeInFromWorkers(job, schedule, handback);
            return handback.Handed();
        }
    }
    WorkHere(job, schedule, handback);
    return handback.Handed();
}
