#include "batch/BatchRunner.h"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <new>

#include "batch/WorkerPool.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
// Ended units are handed back until the calling thread's duties are due;
// the clock is read after every so many of them.
constexpr size_t kUnitsBetweenClockReads = 16;

}  // namespace

// Which works may start, which are at work and which units have ended,
// shared by the workers and the calling thread under its mutex. A work is a
// unit's own (its id is the unit) or a part of one (its id is units plus the
// part's index). Nothing a worker does here allocates but noting a part:
// the other vectors hold room for every unit from the start.
struct CBatchRunner::Schedule {
    struct Part {
        size_t unit;
        uint64_t size;
        std::function<void(IBatchWork&)> work;  // let go once it has run
    };

    Schedule(const BatchJob& job, size_t mostInHand, bool largestFirst)
        : units(job.units), nextInChain(job.units, kNone), rank(job.units, 0), pending(job.units, 0) {
        std::vector<char> waits(units, 0);
        for (const std::vector<size_t>& chain : job.chains) {
            for (size_t i = 1; i < chain.size(); ++i) {
                nextInChain[chain[i - 1]] = chain[i];
                waits[chain[i]] = 1;
            }
        }
        // A unit ranks by its size and that of the units its chain still
        // holds after it: a long chain goes first, as its last unit would.
        if (largestFirst && job.sizes.size() == units) {
            for (const std::vector<size_t>& chain : job.chains) {
                uint64_t after = 0;
                for (size_t i = chain.size(); i-- > 0;) rank[chain[i]] = after += job.sizes[chain[i]];
            }
            for (size_t unit = 0; unit < units; ++unit)
                if (rank[unit] == 0) rank[unit] = job.sizes[unit];
            ranked = true;
        }
        fresh.reserve(units);
        for (size_t unit = 0; unit < units; ++unit)
            if (!waits[unit]) fresh.push_back(unit);
        std::make_heap(fresh.begin(), fresh.end(), Later{this});
        begun.reserve(mostInHand);
        inHand.reserve(mostInHand);
        ended.resize(units);
        endOf.resize(units, UnitEnd::kWorked);
    }

    // Heap order: whether work a is to start after work b (the heaps keep
    // on top what starts first). Largest first where ranked, then the lowest
    // id; parts by their own size.
    struct Later {
        const Schedule* schedule;
        bool operator()(size_t a, size_t b) const {
            const uint64_t sizeA = schedule->ranked ? schedule->SizeOf(a) : 0;
            const uint64_t sizeB = schedule->ranked ? schedule->SizeOf(b) : 0;
            return sizeA != sizeB ? sizeA < sizeB : a > b;
        }
    };
    uint64_t SizeOf(size_t id) const { return id < units ? rank[id] : parts[id - units].size; }
    size_t UnitOf(size_t id) const { return id < units ? id : parts[id - units].unit; }

    // Units that may start at once at the outset: more workers would idle.
    size_t Startable() const { return fresh.size(); }

    // The work that would start next, or kNone when none may now.
    size_t Next() const {
        if (atWork >= limit) return kNone;
        if (!begun.empty()) return begun.front();
        if (!stop && !fresh.empty()) return fresh.front();
        return kNone;
    }

    // Takes the work Next names, or kNone.
    size_t Take() {
        const size_t id = Next();
        if (id == kNone) return kNone;
        std::vector<size_t>& heap = begun.empty() ? fresh : begun;
        std::pop_heap(heap.begin(), heap.end(), Later{this});
        heap.pop_back();
        if (id < units && pending[id] == 0) {  // a unit starts
            pending[id] = 1;
            inHand.insert(std::upper_bound(inHand.begin(), inHand.end(), id), id);
        }
        ++atWork;
        return id;
    }

    // Nothing is at work and nothing may start: the batch is over for the workers.
    bool Over() const { return atWork == 0 && begun.empty() && (stop || fresh.empty()); }

    // Take for a worker: waits while nothing may start but works at work may
    // still give some (their parts, the next of a chain, a work to run again).
    size_t TakeOrWait(std::unique_lock<std::mutex>& lock) {
        for (;;) {
            if (const size_t id = Take(); id != kNone) return id;
            if (Over()) return kNone;
            startable.wait(lock);
        }
    }

    // The function a work runs; the part's stays where it is while it runs.
    std::function<void(IBatchWork&)>* PartWork(size_t id) { return id < units ? nullptr : &parts[id - units].work; }

    void AddPart(size_t unit, uint64_t size, std::function<void(IBatchWork&)> work) {
        begun.reserve(begun.size() + comingBack + 1);
        parts.push_back(Part{unit, size, std::move(work)});
        begun.push_back(units + parts.size() - 1);
        std::push_heap(begun.begin(), begun.end(), Later{this});
        ++pending[unit];
        startable.notify_one();
    }

    // A work out of descriptors: taken back when others are at work, and
    // fewer are let work at once from now on.
    bool RunAgainWithFewer(int error) {
        if (atWork < 2) return false;
        try {
            begun.reserve(begun.size() + comingBack + 1);  // its place there when it returns
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++comingBack;
        limit = std::max<size_t>(1, std::min(limit, atWork) - 1);
        if (!filesShort) {
            filesShort = true;
            filesShortAtWork = atWork;
            filesShortError = error;
            changed.notify_one();
        }
        return true;
    }

    // A work has returned: again, it waits to run once more; else its unit
    // ends once every work of it has.
    void End(size_t id, UnitEnd end, bool again) {
        --atWork;
        if (again) {
            --comingBack;
            begun.push_back(id);  // into the room kept for it
            std::push_heap(begun.begin(), begun.end(), Later{this});
        } else {
            const size_t unit = UnitOf(id);
            if (id >= units) parts[id - units].work = nullptr;
            if (end == UnitEnd::kOutOfMemory) endOf[unit] = UnitEnd::kOutOfMemory;
            if (--pending[unit] == 0) UnitEnded(unit);
        }
        if (Over())
            startable.notify_all();
        else
            startable.notify_one();
    }

    void UnitEnded(size_t unit) {
        inHand.erase(std::find(inHand.begin(), inHand.end(), unit));
        ended[endedCount++] = unit;
        if (const size_t next = nextInChain[unit]; next != kNone) {
            fresh.push_back(next);
            std::push_heap(fresh.begin(), fresh.end(), Later{this});
        }
        if (wakeOnEachEnd) changed.notify_one();
    }

    const size_t units;
    std::mutex mutex;
    std::condition_variable startable;  // workers wait here for a work that may start
    std::condition_variable changed;    // the calling thread waits here
    std::vector<size_t> nextInChain;    // the unit that waits for each, or kNone
    std::vector<uint64_t> rank;         // what each unit weighs for largest first
    bool ranked = false;
    std::vector<size_t> fresh;          // units that may start: a heap, the first to start on top
    std::vector<size_t> begun;          // parts, and works to run again: a heap, before any fresh unit
    std::deque<Part> parts;             // every part noted, by index (a deque: a part's work stays put)
    std::vector<size_t> pending;        // works of each unit not yet returned (0: not begun, or ended)
    std::vector<size_t> inHand;         // units begun and not ended, lowest first
    std::vector<size_t> ended;          // units in the order they ended, endedCount of them
    std::vector<UnitEnd> endOf;
    size_t endedCount = 0;
    size_t atWork = 0;                  // works running
    size_t limit = kNone;               // works that may run at once: lowered when descriptors run out
    size_t comingBack = 0;              // works taken back, still running, with room kept for them in begun
    size_t working = 0;                 // worker threads still in the batch
    bool stop = false;                  // cancelled: no unit starts any more
    bool wakeOnEachEnd = false;
    bool filesShort = false;            // a work ran out of descriptors and was taken back
    size_t filesShortAtWork = 0;
    int filesShortError = 0;
};

namespace {

using Schedule = CBatchRunner::Schedule;

// What a work is given: its worker, and the schedule to note parts in.
class CWork final : public IBatchWork {
public:
    CWork(Schedule& schedule, size_t worker, size_t id) : schedule_(schedule), worker_(worker), id_(id) {}

    size_t Worker() const override { return worker_; }
    void AddPart(uint64_t size, std::function<void(IBatchWork&)> part) override {
        std::lock_guard lock(schedule_.mutex);
        schedule_.AddPart(schedule_.UnitOf(id_), size, std::move(part));
    }
    bool RunAgainWithFewer(int error) override {
        std::lock_guard lock(schedule_.mutex);
        again_ = schedule_.RunAgainWithFewer(error);
        return again_;
    }
    bool Again() const { return again_; }

private:
    Schedule& schedule_;
    const size_t worker_;
    const size_t id_;
    bool again_ = false;
};

// Runs the work id (its function taken under the lock) and notes its end.
void Work(const BatchJob& job, Schedule& schedule, std::unique_lock<std::mutex>& lock, size_t id, size_t worker) {
    std::function<void(IBatchWork&)>* part = schedule.PartWork(id);
    lock.unlock();
    CWork work(schedule, worker, id);
    UnitEnd end = UnitEnd::kWorked;
    try {
        if (part != nullptr)
            (*part)(work);
        else
            job.work(id, work);
    } catch (const std::bad_alloc&) {
        end = UnitEnd::kOutOfMemory;
    }
    lock.lock();
    schedule.End(id, end, work.Again());
}

// The calling thread's side of handing units back: which have ended as far
// as it has looked, and which it has handed back.
class CHandback {
public:
    CHandback(const BatchJob& job, const Schedule& schedule)
        : job_(job), schedule_(schedule), seen_(job.handback == Handback::kListOrder ? job.units : 0, 0) {}

    // Hands back what has ended among the first endedCount (in list order:
    // what all units before it have too; all of them once over, no unit
    // being at work any more). Stops early once due has passed: true then,
    // as more may be ready to hand back; false when none is (in list order
    // the next may not have ended while later ones have).
    bool Take(size_t endedCount, bool over, std::chrono::steady_clock::time_point due) {
        const bool listOrder = job_.handback == Handback::kListOrder;
        if (listOrder) {
            for (; looked_ < endedCount; ++looked_) seen_[schedule_.ended[looked_]] = 1;
        }
        for (size_t n = 1;; ++n) {
            size_t unit = kNone;
            if (!listOrder) {
                if (cursor_ == endedCount) return false;
                unit = schedule_.ended[cursor_++];
            } else {
                while (over && cursor_ < job_.units && !seen_[cursor_]) ++cursor_;  // never started
                if (cursor_ == job_.units || !seen_[cursor_]) return false;
                unit = cursor_++;
            }
            ++handed_;
            if (job_.done) job_.done(unit, schedule_.endOf[unit]);
            if (job_.interval.count() > 0 && n % kUnitsBetweenClockReads == 0 &&
                std::chrono::steady_clock::now() >= due)
                return true;
        }
    }

    size_t Handed() const { return handed_; }

private:
    const BatchJob& job_;
    const Schedule& schedule_;
    std::vector<char> seen_;  // list order: which units have ended, as far as looked_
    size_t looked_ = 0;
    size_t cursor_ = 0;  // list order: the next unit to hand back; else the next of schedule_.ended
    size_t handed_ = 0;
};

// The calling thread while workers are at work: it hands back what they
// have ended and does its duties, every interval or whenever a unit ends,
// and says once that descriptors ran short.
void TakeInFromWorkers(const BatchJob& job, Schedule& schedule, CHandback& handback) {
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + job.interval;
    bool filesShortTold = false;
    for (;;) {
        size_t endedCount = 0;
        bool over = false;
        bool tellFilesShort = false;
        {
            std::lock_guard lock(schedule.mutex);
            endedCount = schedule.endedCount;
            over = schedule.working == 0;
            tellFilesShort = schedule.filesShort && !filesShortTold;
        }
        if (tellFilesShort) {
            filesShortTold = true;
            if (job.fewerForFiles) job.fewerForFiles(schedule.filesShortAtWork, schedule.filesShortError);
        }
        const bool more = handback.Take(endedCount, over, due);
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
        if (more) continue;  // more to hand back once the duties are done
        std::unique_lock lock(schedule.mutex);
        const auto moved = [&] {
            return schedule.working == 0 || (schedule.filesShort && !filesShortTold) ||
                   (job.interval.count() == 0 && schedule.endedCount > endedCount);
        };
        if (job.interval.count() == 0)
            schedule.changed.wait(lock, moved);
        else
            schedule.changed.wait_until(lock, due, moved);
    }
}

// No worker thread: the calling thread works the units and their parts, its
// duties before each, so that a Cancel seen there starts no other unit.
void WorkHere(const BatchJob& job, Schedule& schedule, CHandback& handback) {
    const auto never = std::chrono::steady_clock::time_point::max();
    std::unique_lock lock(schedule.mutex);
    for (;;) {
        const size_t id = schedule.Next();
        if (id == kNone) break;
        const size_t unit = schedule.UnitOf(id);
        const size_t done = schedule.endedCount;
        lock.unlock();
        if (job.between) job.between(BatchProgress{done, {unit}});
        lock.lock();
        if (schedule.Take() == kNone) break;  // cancelled meanwhile; else it took id
        Work(job, schedule, lock, id, 0);
        const size_t endedCount = schedule.endedCount;
        lock.unlock();
        handback.Take(endedCount, false, never);
        lock.lock();
    }
    const size_t endedCount = schedule.endedCount;
    lock.unlock();
    handback.Take(endedCount, true, never);
    if (job.between) job.between(BatchProgress{endedCount, {}});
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
    const size_t mostInHand = std::min(asked, std::max<size_t>(job.units, 1));
    Schedule schedule(job, mostInHand, asked > 1);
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

    // No more workers than units that can be at work at once, unless units
    // split into parts.
    const size_t wanted = job.units == 0 ? 0 : job.unitsSplit ? asked : std::min(asked, schedule.Startable());
    if (wanted > 1 || (wanted == 1 && !job.callerMayWork)) {
        // Counted before they start; those that do not are taken off after.
        schedule.working = wanted;
        int why = 0;
        const size_t workers = pool_->Start(wanted, job.roomPerWorker, &why, [&job, &schedule](size_t worker) {
            std::unique_lock lock(schedule.mutex);
            for (size_t id; (id = schedule.TakeOrWait(lock)) != kNone;) Work(job, schedule, lock, id, worker);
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
