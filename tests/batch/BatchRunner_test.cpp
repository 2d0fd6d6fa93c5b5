// The batch runner: every unit worked once and handed back on the calling
// thread, in list order or as each ends; chains in order, never two of one
// at work at once; the parts of a unit on the free workers, the unit ending
// with its last part; the largest units first; Cancel between units; fewer
// threads than asked for, down to none; a work out of descriptors run again
// with fewer at once; a unit that runs out of memory failing alone.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch/BatchRunner.h"
#include "files/Threads.h"
#include "support/Conditions.h"
#include "support/WithoutThreads.h"

namespace {

using testsupport::Conditions;
using Chains = std::vector<std::vector<size_t>>;

// What a batch did, as its callbacks saw it.
struct Record {
    std::mutex mutex;
    std::vector<int> worked;             // times each unit's work ran
    std::vector<size_t> handedBack;      // units, in the order done had them
    std::vector<UnitEnd> ends;           // their ends, likewise
    std::vector<std::thread::id> threads;  // where each unit's work ran
    std::set<size_t> workerIndexes;
    bool doneOffCaller = false;
    size_t betweenCalls = 0;
    BatchProgress last;                  // what the last between was given

    explicit Record(size_t units) : worked(units, 0), threads(units) {}
};

// A job whose units record themselves; the caller adds what a case needs.
BatchJob RecordingJob(size_t units, Record& record, const std::thread::id caller) {
    BatchJob job;
    job.units = units;
    job.work = [&record](size_t unit, IBatchWork& work) {
        const size_t worker = work.Worker();
        std::lock_guard lock(record.mutex);
        ++record.worked[unit];
        record.threads[unit] = std::this_thread::get_id();
        record.workerIndexes.insert(worker);
    };
    job.done = [&record, caller](size_t unit, UnitEnd end) {
        record.doneOffCaller = record.doneOffCaller || std::this_thread::get_id() != caller;
        record.handedBack.push_back(unit);
        record.ends.push_back(end);
    };
    job.between = [&record](const BatchProgress& now) {
        ++record.betweenCalls;
        record.last = now;
    };
    return job;
}

std::vector<size_t> Iota(size_t count) {
    std::vector<size_t> units(count);
    for (size_t i = 0; i < count; ++i) units[i] = i;
    return units;
}

// One runner for every row: its threads serve batch after batch, more or
// fewer of them each time.
TEST(BatchRunner, EveryUnitIsWorkedOnceAndHandedBackOnTheCallingThread) {
    struct Case {
        const char* name;
        size_t units;
        Chains chains;
        size_t workers;
        bool callerMayWork;
        Handback handback;
        std::chrono::milliseconds interval;
        size_t mostWorkers;  // workers that can be at work at once: fewer units, chains
    };
    const Case cases[] = {
        {"zero units", 0, {}, 4, false, Handback::kListOrder, std::chrono::milliseconds(0), 0},
        {"one unit", 1, {}, 1, false, Handback::kListOrder, std::chrono::milliseconds(0), 1},
        {"one worker, the calling thread", 7, {}, 1, true, Handback::kListOrder, std::chrono::milliseconds(0), 1},
        {"one worker thread", 7, {}, 1, false, Handback::kAsFinished, std::chrono::milliseconds(15), 1},
        {"more workers than units", 3, {}, 8, false, Handback::kListOrder, std::chrono::milliseconds(0), 3},
        {"several workers, list order", 300, {}, 4, true, Handback::kListOrder, std::chrono::milliseconds(0), 4},
        {"several workers, as they end", 300, {}, 4, false, Handback::kAsFinished, std::chrono::milliseconds(15), 4},
        {"one chain of all", 6, {Iota(6)}, 4, false, Handback::kListOrder, std::chrono::milliseconds(0), 1},
        {"chains and units on their own", 10, {{0, 3, 7}, {1, 2}, {5, 9}}, 4, true, Handback::kListOrder,
         std::chrono::milliseconds(0), 4},
    };
    const std::thread::id caller = std::this_thread::get_id();
    CBatchRunner runner(kWorkerStackBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record record(c.units);
        BatchJob job = RecordingJob(c.units, record, caller);
        job.chains = c.chains;
        job.workers = c.workers;
        job.callerMayWork = c.callerMayWork;
        job.handback = c.handback;
        job.interval = c.interval;
        bool fewer = false;
        job.fewerWorkers = [&fewer](size_t, size_t, int) { fewer = true; };

        EXPECT_EQ(runner.Run(job), c.units);

        EXPECT_FALSE(fewer);
        EXPECT_EQ(record.worked, std::vector<int>(c.units, 1));
        EXPECT_EQ(record.ends, std::vector<UnitEnd>(c.units, UnitEnd::kWorked));
        EXPECT_FALSE(record.doneOffCaller);
        std::vector<size_t> handedBack = record.handedBack;
        if (c.handback == Handback::kListOrder) {
            EXPECT_EQ(handedBack, Iota(c.units));
        }
        std::sort(handedBack.begin(), handedBack.end());
        EXPECT_EQ(handedBack, Iota(c.units));
        // The calling thread works only where it may: one worker, on it.
        const bool onCaller = c.callerMayWork && c.mostWorkers == 1;
        for (const std::thread::id thread : record.threads) EXPECT_EQ(thread == caller, onCaller);
        EXPECT_LE(record.workerIndexes.size(), c.mostWorkers);
        if (!record.workerIndexes.empty()) {
            EXPECT_LT(*record.workerIndexes.rbegin(), c.mostWorkers);
        }
        // Its duties come last once more, with all done and none in hand.
        EXPECT_GE(record.betweenCalls, 1u);
        EXPECT_EQ(record.last.done, c.units);
        EXPECT_TRUE(record.last.inHand.empty());
    }
}

// Workers that end their units in the reverse order of the list: the list
// order hands each back once all before it have ended, the other as each
// ends (here each unit waits for the next to be handed back).
TEST(BatchRunner, ResultsComeInListOrderWhateverOrderTheWorkersEndIn) {
    const struct {
        Handback handback;
        std::vector<size_t> order;
    } cases[] = {
        {Handback::kListOrder, {0, 1, 2, 3}},
        {Handback::kAsFinished, {3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        const bool listOrder = c.handback == Handback::kListOrder;
        Conditions ended;  // units that have ended (in list order: whose work has returned)
        Record record(4);
        CBatchRunner runner(kWorkerStackBytes);
        BatchJob job = RecordingJob(4, record, std::this_thread::get_id());
        job.workers = 4;
        job.handback = c.handback;
        const auto recordUnit = job.work;
        job.work = [&](size_t unit, IBatchWork& work) {
            if (unit < 3) {
                EXPECT_TRUE(ended.WaitFor(static_cast<int>(unit) + 1));
            }
            recordUnit(unit, work);
            if (listOrder) ended.Set(static_cast<int>(unit));
        };
        const auto handBack = job.done;
        job.done = [&](size_t unit, UnitEnd end) {
            handBack(unit, end);
            if (!listOrder) ended.Set(static_cast<int>(unit));
        };
        EXPECT_EQ(runner.Run(job), 4u);
        EXPECT_EQ(record.handedBack, c.order);
    }
}

// In list order, units that end before the first cannot be handed back yet:
// the calling thread then waits for the next end instead of doing its duties
// over and over (a core taken from the workers, and their lock with it).
// Its duties come at the start, at most once for each unit that ends, and
// at the end.
TEST(BatchRunner, TheCallingThreadWaitsWhileNothingMoreHasEnded) {
    constexpr size_t kUnits = 4;
    Conditions seen;  // 1: the duties saw every unit but the first ended
    Record record(kUnits);
    CBatchRunner runner(kWorkerStackBytes);
    BatchJob job = RecordingJob(kUnits, record, std::this_thread::get_id());
    job.workers = kUnits;
    const auto recordUnit = job.work;
    job.work = [&](size_t unit, IBatchWork& work) {
        if (unit == 0) {
            EXPECT_TRUE(seen.WaitFor(1));
        }
        recordUnit(unit, work);
    };
    const auto duties = job.between;
    job.between = [&](const BatchProgress& now) {
        duties(now);
        if (now.done == kUnits - 1) seen.Set(1);
    };
    EXPECT_EQ(runner.Run(job), kUnits);
    EXPECT_EQ(record.handedBack, Iota(kUnits));
    EXPECT_LE(record.betweenCalls, kUnits + 2);
}

// Many units in chains that interleave on four workers: each chain's units
// run in its order, one at a time, each after the one before it has ended.
TEST(BatchRunner, TheUnitsOfAChainRunInItsOrderAndNeverTwoAtOnce) {
    constexpr size_t kUnits = 400;
    constexpr size_t kChains = 7;
    Chains chains(kChains);
    std::vector<size_t> chainOf(kUnits);
    for (size_t unit = 0; unit < kUnits; ++unit) {
        // Units 0, 5, 10 ... go alone; the others take turns among the chains.
        if (unit % 5 == 0) {
            chainOf[unit] = kChains;
            continue;
        }
        chainOf[unit] = (unit * 7 + unit / 3) % kChains;
        chains[chainOf[unit]].push_back(unit);
    }
    std::vector<std::atomic<int>> atWork(kChains);
    std::vector<size_t> lastEnded(kChains, SIZE_MAX);
    std::mutex mutex;
    bool twoAtOnce = false, outOfOrder = false;
    std::atomic<int> busy{0}, mostBusy{0};

    CBatchRunner runner(kWorkerStackBytes);
    BatchJob job;
    job.units = kUnits;
    job.chains = chains;
    job.workers = 4;
    job.work = [&](size_t unit, IBatchWork&) {
        const int now = ++busy;
        for (int seen = mostBusy; now > seen && !mostBusy.compare_exchange_weak(seen, now);) {
        }
        const size_t chain = chainOf[unit];
        if (chain < kChains) {
            if (atWork[chain].fetch_add(1) != 0) twoAtOnce = true;
            std::lock_guard lock(mutex);
            const std::vector<size_t>& units = chains[chain];
            const size_t at = static_cast<size_t>(std::find(units.begin(), units.end(), unit) - units.begin());
            if ((at == 0 ? SIZE_MAX : units[at - 1]) != lastEnded[chain]) outOfOrder = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(unit % 3 * 50));
        if (chain < kChains) {
            std::lock_guard lock(mutex);
            lastEnded[chain] = unit;
            atWork[chain].fetch_sub(1);
        }
        --busy;
    };
    EXPECT_EQ(runner.Run(job), kUnits);
    EXPECT_FALSE(twoAtOnce);
    EXPECT_FALSE(outOfOrder);
    EXPECT_LE(mostBusy, 4);
    for (size_t chain = 0; chain < kChains; ++chain) EXPECT_EQ(lastEnded[chain], chains[chain].back());
}

enum : int { kFirstStarted = 100, kCancelled };

// Cancel, from a unit's work on a worker, from done or from between on the
// calling thread: the units in hand complete and are handed back, no other
// starts.
TEST(BatchRunner, CancelStopsTheBatchBetweenUnits) {
    struct Case {
        const char* name;
        size_t workers;
        bool callerMayWork;
        std::chrono::milliseconds interval;
        // Where the cancel comes from: the unit, the done, or the between
        // (before the unit given, as the calling thread works it) that cancels.
        enum { kWork, kDone, kBetween } from;
        size_t at;
        std::vector<size_t> ran;
    };
    const Case cases[] = {
        {"a unit's work, two workers", 2, false, std::chrono::milliseconds(15), Case::kWork, 1, {0, 1}},
        {"done, one worker thread", 1, false, std::chrono::milliseconds(0), Case::kDone, 0, {0, 1}},
        {"done, the calling thread", 1, true, std::chrono::milliseconds(0), Case::kDone, 1, {0, 1}},
        {"between, the calling thread", 1, true, std::chrono::milliseconds(0), Case::kBetween, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conditions conditions;
        CBatchRunner runner(kWorkerStackBytes);
        Record record(6);
        BatchJob job = RecordingJob(6, record, std::this_thread::get_id());
        job.workers = c.workers;
        job.callerMayWork = c.callerMayWork;
        job.interval = c.interval;
        job.handback = Handback::kAsFinished;
        const auto recordUnit = job.work;
        job.work = [&](size_t unit, IBatchWork& work) {
            recordUnit(unit, work);
            if (c.from == Case::kWork && unit == 0) {
                // Still in hand when the other worker cancels.
                conditions.Set(kFirstStarted);
                EXPECT_TRUE(conditions.WaitFor(kCancelled));
            } else if (c.from == Case::kWork && unit == c.at) {
                EXPECT_TRUE(conditions.WaitFor(kFirstStarted));
                runner.Cancel();
                conditions.Set(kCancelled);
            } else if (c.from == Case::kDone && !c.callerMayWork && unit == c.at + 1) {
                // The worker is at its next unit when the cancel comes.
                EXPECT_TRUE(conditions.WaitFor(kCancelled));
            }
        };
        const auto handBack = job.done;
        job.done = [&](size_t unit, UnitEnd end) {
            handBack(unit, end);
            if (c.from == Case::kDone && unit == c.at) {
                runner.Cancel();
                conditions.Set(kCancelled);
            }
        };
        const auto duties = job.between;
        job.between = [&](const BatchProgress& now) {
            duties(now);
            if (c.from == Case::kBetween && now.inHand == std::vector<size_t>{c.at}) runner.Cancel();
        };

        EXPECT_EQ(runner.Run(job), c.ran.size());

        std::vector<size_t> ran;
        for (size_t unit = 0; unit < 6; ++unit)
            if (record.worked[unit] == 1) ran.push_back(unit);
        EXPECT_EQ(ran, c.ran);
        std::vector<size_t> handedBack = record.handedBack;
        std::sort(handedBack.begin(), handedBack.end());
        EXPECT_EQ(handedBack, c.ran);
        runner.Cancel();  // no batch runs: nothing
    }
}

// A unit whose work runs out of memory fails alone: it is handed back as
// such, the others as worked, on a worker and on the calling thread.
TEST(BatchRunner, AUnitThatRunsOutOfMemoryFailsAlone) {
    for (const bool callerMayWork : {false, true}) {
        SCOPED_TRACE(callerMayWork ? "the calling thread" : "a worker thread");
        CBatchRunner runner(kWorkerStackBytes);
        Record record(5);
        BatchJob job = RecordingJob(5, record, std::this_thread::get_id());
        job.callerMayWork = callerMayWork;
        const auto recordUnit = job.work;
        job.work = [&](size_t unit, IBatchWork& work) {
            recordUnit(unit, work);
            if (unit == 2) throw std::bad_alloc();
        };
        EXPECT_EQ(runner.Run(job), 5u);
        EXPECT_EQ(record.handedBack, Iota(5));
        EXPECT_EQ(record.ends, std::vector<UnitEnd>({UnitEnd::kWorked, UnitEnd::kWorked, UnitEnd::kOutOfMemory,
                                                     UnitEnd::kWorked, UnitEnd::kWorked}));
    }
}

// A unit that splits into parts: they spread over the free workers (three
// are at work at once before any may return), a part may split off more,
// the unit is handed back only once every part has returned, and the next
// unit of its chain starts only then. With one worker on the calling
// thread, the parts run there, each after the batch's duties with the unit
// in hand.
TEST(BatchRunner, TheUnitsPartsRunOnTheFreeWorkersAndTheUnitEndsWithThem) {
    struct Case {
        const char* name;
        size_t workers;
        bool callerMayWork;
        bool spread;  // three parts at work at once
    };
    const Case cases[] = {{"four worker threads", 4, false, true}, {"the calling thread", 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr size_t kParts = 6;
        std::mutex mutex;
        std::vector<int> partRuns(kParts + 1, 0);  // the last: the part a part split off
        size_t partsEnded = 0;
        bool nextBeganEarly = false, handedBackEarly = false;
        std::vector<size_t> handedBack;
        std::vector<std::vector<size_t>> inHandBeforeParts;
        std::atomic<int> partsAtWork{0};
        Conditions threeAtWork;
        const std::thread::id caller = std::this_thread::get_id();
        bool partOffCaller = false;

        CBatchRunner runner(kWorkerStackBytes);
        BatchJob job;
        job.units = 3;
        job.chains = {{1, 2}};
        job.workers = c.workers;
        job.callerMayWork = c.callerMayWork;
        job.unitsSplit = true;
        job.work = [&](size_t unit, IBatchWork& work) {
            if (unit == 2) {
                std::lock_guard lock(mutex);
                nextBeganEarly = partsEnded != kParts + 1;
            }
            if (unit != 1) return;
            for (size_t k = 0; k < kParts; ++k) {
                work.AddPart(k, [&, k](IBatchWork& part) {
                    partOffCaller = partOffCaller || std::this_thread::get_id() != caller;
                    if (c.spread && k < 3) {
                        if (++partsAtWork == 3) threeAtWork.Set(3);
                        EXPECT_TRUE(threeAtWork.WaitFor(3));
                    }
                    if (k == 0) {
                        part.AddPart(1, [&](IBatchWork&) {
                            std::lock_guard lock(mutex);
                            ++partRuns[kParts];
                            ++partsEnded;
                        });
                    }
                    std::lock_guard lock(mutex);
                    ++partRuns[k];
                    ++partsEnded;
                });
            }
        };
        job.done = [&](size_t unit, UnitEnd end) {
            EXPECT_EQ(end, UnitEnd::kWorked);
            std::lock_guard lock(mutex);
            if (unit == 1) handedBackEarly = partsEnded != kParts + 1;
            handedBack.push_back(unit);
        };
        job.between = [&](const BatchProgress& now) {
            std::lock_guard lock(mutex);
            if (now.inHand == std::vector<size_t>{1}) inHandBeforeParts.push_back(now.inHand);
        };
        EXPECT_EQ(runner.Run(job), 3u);
        EXPECT_EQ(partRuns, std::vector<int>(kParts + 1, 1));
        EXPECT_FALSE(handedBackEarly);
        EXPECT_FALSE(nextBeganEarly);
        EXPECT_EQ(handedBack, Iota(3));
        EXPECT_EQ(partOffCaller, !c.callerMayWork);
        // The calling thread's duties before the unit and before each of its parts.
        if (c.callerMayWork) {
            EXPECT_EQ(inHandBeforeParts.size(), kParts + 2);
        }
    }
}

// A part that runs out of memory fails its unit alone; a Cancel from a part
// lets every part of the units in hand run, and starts no other unit.
TEST(BatchRunner, PartsFailTheirUnitAndFinishAfterACancel) {
    for (const size_t workers : {size_t{1}, size_t{3}}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        CBatchRunner runner(kWorkerStackBytes);
        std::mutex mutex;
        std::vector<size_t> ran;
        std::map<size_t, UnitEnd> ends;
        BatchJob job;
        job.units = 4;
        job.chains = {Iota(4)};  // one after the other: unit 1 is the last to start
        job.workers = workers;
        job.callerMayWork = true;
        job.unitsSplit = true;
        job.work = [&](size_t unit, IBatchWork& work) {
            for (size_t k = 0; k < 3; ++k) {
                work.AddPart(1, [&, unit, k](IBatchWork&) {
                    {
                        std::lock_guard lock(mutex);
                        ran.push_back(unit * 10 + k);
                    }
                    if (unit == 0 && k == 1) throw std::bad_alloc();
                    if (unit == 1 && k == 0) runner.Cancel();
                });
            }
        };
        job.done = [&](size_t unit, UnitEnd end) { ends[unit] = end; };
        EXPECT_EQ(runner.Run(job), 2u);
        std::sort(ran.begin(), ran.end());
        EXPECT_EQ(ran, (std::vector<size_t>{0, 1, 2, 10, 11, 12}));
        EXPECT_EQ(ends, (std::map<size_t, UnitEnd>{{0, UnitEnd::kOutOfMemory}, {1, UnitEnd::kWorked}}));
    }
}

// With several workers and the units' sizes, the units that may start start
// the largest first, a chain weighing all its units; one worker keeps the
// list order. Each unit holds its worker until two have started, so the two
// started first are the two the workers took first.
TEST(BatchRunner, TheLargestUnitsStartFirst) {
    struct Case {
        const char* name;
        size_t workers;
        std::vector<uint64_t> sizes;
        Chains chains;
        std::vector<size_t> first;  // the units started first, in no order
    };
    const Case cases[] = {
        {"two workers", 2, {5, 1, 90, 7, 80, 3}, {}, {2, 4}},
        {"a chain weighs all its units", 2, {5, 1, 90, 50, 40, 3}, {{3, 4}}, {2, 3}},
        {"alike sizes go in list order", 2, {7, 7, 7, 7}, {}, {0, 1}},
        {"no sizes", 2, {}, {}, {0, 1}},
        {"one worker", 1, {5, 1, 90, 7, 80, 3}, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t units = std::max<size_t>(c.sizes.size(), 4);
        std::mutex mutex;
        std::vector<size_t> started;
        Conditions twoStarted;
        CBatchRunner runner(kWorkerStackBytes);
        BatchJob job;
        job.units = units;
        job.sizes = c.sizes;
        job.chains = c.chains;
        job.workers = c.workers;
        job.work = [&](size_t unit, IBatchWork&) {
            {
                std::lock_guard lock(mutex);
                started.push_back(unit);
                if (started.size() == c.first.size()) twoStarted.Set(1);
            }
            EXPECT_TRUE(twoStarted.WaitFor(1));
        };
        EXPECT_EQ(runner.Run(job), units);
        ASSERT_GE(started.size(), c.first.size());
        std::vector<size_t> first(started.begin(), started.begin() + static_cast<long>(c.first.size()));
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first, c.first);
        if (c.workers == 1) {
            EXPECT_EQ(started, Iota(units));
        }
    }
}

// A work that runs out of descriptors while three others are at work runs
// again, once, from its start, and no more than three works are at once
// from then on; the batch says so once, on the calling thread. Alone, a
// work is not taken back: its failure stands.
TEST(BatchRunner, AWorkOutOfDescriptorsRunsAgainWithFewerAtOnce) {
    constexpr size_t kUnits = 12;
    constexpr int kAsked = 5;
    CBatchRunner runner(kWorkerStackBytes);
    std::mutex mutex;
    std::vector<int> tries(kUnits, 0);
    int atWork = 0, mostAfter = 0;
    bool takenBack = false;
    Conditions fourAtWork;
    std::vector<std::pair<size_t, int>> told;
    const std::thread::id caller = std::this_thread::get_id();
    bool toldOffCaller = false;
    BatchJob job;
    job.units = kUnits;
    job.workers = 4;
    job.work = [&](size_t unit, IBatchWork& work) {
        {
            std::lock_guard lock(mutex);
            ++tries[unit];
            ++atWork;
            if (takenBack) mostAfter = std::max(mostAfter, atWork);
            if (atWork == 4) fourAtWork.Set(4);
        }
        // The first four are at work at once, and the others stay until the
        // fourth has asked.
        if (unit < 4 && tries[unit] == 1) {
            EXPECT_TRUE(fourAtWork.WaitFor(4));
        }
        if (unit == 3 && tries[3] == 1) {
            const bool again = work.RunAgainWithFewer(EMFILE);
            EXPECT_TRUE(again);
            {
                std::lock_guard lock(mutex);
                takenBack = again;
            }
            fourAtWork.Set(kAsked);
        } else if (unit < 3) {
            EXPECT_TRUE(fourAtWork.WaitFor(kAsked));
        }
        std::lock_guard lock(mutex);
        --atWork;
    };
    job.fewerForFiles = [&](size_t works, int error) {
        toldOffCaller = std::this_thread::get_id() != caller;
        told.emplace_back(works, error);
    };
    std::vector<size_t> handedBack;
    job.done = [&](size_t unit, UnitEnd) { handedBack.push_back(unit); };
    EXPECT_EQ(runner.Run(job), kUnits);
    std::vector<int> expected(kUnits, 1);
    expected[3] = 2;
    EXPECT_EQ(tries, expected);
    EXPECT_EQ(handedBack, Iota(kUnits));
    EXPECT_LE(mostAfter, 3);
    EXPECT_EQ(told, (std::vector<std::pair<size_t, int>>{{4, EMFILE}}));
    EXPECT_FALSE(toldOffCaller);

    for (const bool callerMayWork : {false, true}) {
        SCOPED_TRACE(callerMayWork ? "the calling thread alone" : "one worker thread");
        BatchJob alone;
        alone.units = 2;
        alone.callerMayWork = callerMayWork;
        int runs = 0;
        alone.work = [&](size_t, IBatchWork& work) {
            ++runs;
            EXPECT_FALSE(work.RunAgainWithFewer(ENFILE));
        };
        bool fewer = false;
        alone.fewerForFiles = [&](size_t, int) { fewer = true; };
        EXPECT_EQ(runner.Run(alone), 2u);
        EXPECT_EQ(runs, 2);
        EXPECT_FALSE(fewer);
    }
}

// Run again as a program of its own (see below), where no thread starts:
// fewer workers are said once, first, and the calling thread works every
// unit, in list order, whether it may be the one worker or not.
void WithoutThreads() {
    CThread probe;
    if (probe.Start([] {}, kSmallStackBytes) == 0) {
        ADD_FAILURE() << "a thread could still be made: the test would prove nothing";
        return;
    }
    const struct {
        size_t workers;
        bool callerMayWork;
        bool told;  // fewerWorkers(0, workers, EAGAIN)
    } cases[] = {{3, false, true}, {3, true, true}, {1, false, true}, {1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.workers) + (c.callerMayWork ? " workers, the caller may work" : " workers"));
        CBatchRunner runner(kWorkerStackBytes);
        Record record(5);
        BatchJob job = RecordingJob(5, record, std::this_thread::get_id());
        job.workers = c.workers;
        job.callerMayWork = c.callerMayWork;
        job.chains = {{0, 4}};
        job.handback = Handback::kAsFinished;
        std::vector<std::vector<size_t>> told;
        job.fewerWorkers = [&](size_t started, size_t wanted, int error) {
            EXPECT_TRUE(record.handedBack.empty() && record.worked == std::vector<int>(5, 0));  // none could start
            told.push_back({started, wanted, static_cast<size_t>(error)});
        };
        EXPECT_EQ(runner.Run(job), 5u);
        const std::vector<std::vector<size_t>> expected =
            c.told ? std::vector<std::vector<size_t>>{{0, c.workers, EAGAIN}} : std::vector<std::vector<size_t>>{};
        EXPECT_EQ(told, expected);
        EXPECT_EQ(record.handedBack, Iota(5));
        for (const std::thread::id thread : record.threads) EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

TEST(BatchRunner, WhereNoThreadStartsTheCallingThreadWorksEveryUnit) {
    if (std::getenv("SONFEX_BATCH_WITHOUT_THREADS") != nullptr) {
        WithoutThreads();
        return;
    }
    const int status = testsupport::RerunWithoutThreads(
        SONFEX_NO_THREADS_PRELOAD, "BatchRunner.WhereNoThreadStartsTheCallingThreadWorksEveryUnit",
        "SONFEX_BATCH_WITHOUT_THREADS");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run without threads failed: see its output above";
}

}  // namespace
