/*
 * Runs the units of a batch one after another on the calling thread, each time taking the first
 * startable unit in the chosen order. A unit's work can queue parts through the CStep it is given,
 * and that queue is drained before the unit counts as ended, so its follower in a chain waits for
 * the parts too. Results reach the job's done callback either at once or when all units earlier in
 * the list have ended.
 */
#include "support/StepwiseRunner.h"

#include <deque>
#include <new>
#include <vector>

namespace testsupport {

namespace {

// A work's view of the batch: its parts wait in the runner's queue.
class CStep final : public IBatchWork {
public:
    explicit CStep(std::deque<std::function<void(IBatchWork&)>>& parts) : parts_(parts) {}
    size_t Worker() const override { return 0; }
    void AddPart(uint64_t, std::function<void(IBatchWork&)> part) override { parts_.push_back(std::move(part)); }
    bool RunAgainWithFewer(int) override { return false; }

private:
    std::deque<std::function<void(IBatchWork&)>>& parts_;
};

}  // namespace

size_t StepwiseRunner::Run(const BatchJob& job) {
    cancelled_ = false;
    constexpr size_t kNone = static_cast<size_t>(-1);
    // A chain {0, 2, 5} gives before[2] = 0 and before[5] = 2, while unit 0 keeps kNone and may
    // start at once.
    std::vector<size_t> before(job.units, kNone);  // the unit each waits for in its chain
    for (const std::vector<size_t>& chain : job.chains)
        for (size_t i = 1; i < chain.size(); ++i) before[chain[i]] = chain[i - 1];
    std::vector<char> started(job.units, 0), ended(job.units, 0);
    std::vector<UnitEnd> endOf(job.units, UnitEnd::kWorked);
    size_t done = 0, handed = 0, nextInList = 0;

    const auto handBack = [&](size_t unit) {
        ++handed;
        if (job.done) job.done(unit, endOf[unit]);
    };
    const auto startable = [&](size_t unit) {
        return !started[unit] && (before[unit] == kNone || ended[before[unit]]);
    };
    for (;;) {
        size_t unit = kNone;
        for (size_t u = 0; u < job.units; ++u) {
            const size_t candidate = order_ == Order::kLowestFirst ? u : job.units - 1 - u;
            if (startable(candidate)) {
                unit = candidate;
                break;
            }
        }
        if (unit == kNone || cancelled_) break;
        if (job.between) {
            BatchProgress now{done, {unit}};
            for (size_t u = unit + 1; u < job.units && now.inHand.size() < inHand_; ++u)
                if (startable(u)) now.inHand.push_back(u);
            job.between(now);
        }
        // The between callback may itself have called Cancel, so the flag is read again before the
        // unit is marked as started.
        if (cancelled_) break;
        started[unit] = 1;
        if (act_) act_(unit);
        std::deque<std::function<void(IBatchWork&)>> parts;
        CStep step(parts);
        try {
            job.work(unit, step);
        } catch (const std::bad_alloc&) {
            endOf[unit] = UnitEnd::kOutOfMemory;
        }
        // The queue is tested anew each turn, so parts added by a running part are run as well.
        for (size_t part = 0; !parts.empty(); ++part) {
            const std::function<void(IBatchWork&)> work = std::move(parts.front());
            parts.pop_front();
            if (job.between) job.between(BatchProgress{done, {unit}});
            if (partAct_) partAct_(unit, part);
            try {
                work(step);
            } catch (const std::bad_alloc&) {
                endOf[unit] = UnitEnd::kOutOfMemory;
            }
        }
        ended[unit] = 1;
        ++done;
        if (job.handback == Handback::kAsFinished) {
            handBack(unit);
        } else {
            // With units 2, 1, 0 ending in that order, nothing is handed back until 0 ends; then
            // 0, 1 and 2 go together.
            for (; nextInList < job.units && ended[nextInList]; ++nextInList) handBack(nextInList);
        }
    }
    // After a cancel a unit that never ran can block the list; this pass skips it and hands back
    // the ended ones behind it.
    for (; nextInList < job.units && job.handback == Handback::kListOrder; ++nextInList)
        if (ended[nextInList]) handBack(nextInList);
    if (job.between) job.between(BatchProgress{done, {}});
    return handed;
}

}  // namespace testsupport
