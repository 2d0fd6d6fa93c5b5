#include "support/StepwiseRunner.h"

#include <new>
#include <vector>

namespace testsupport {

size_t StepwiseRunner::Run(const BatchJob& job) {
    cancelled_ = false;
    constexpr size_t kNone = static_cast<size_t>(-1);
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
        if (cancelled_) break;
        started[unit] = 1;
        if (act_) act_(unit);
        try {
            job.work(unit, 0);
        } catch (const std::bad_alloc&) {
            endOf[unit] = UnitEnd::kOutOfMemory;
        }
        ended[unit] = 1;
        ++done;
        if (job.handback == Handback::kAsFinished) {
            handBack(unit);
        } else {
            for (; nextInList < job.units && ended[nextInList]; ++nextInList) handBack(nextInList);
        }
    }
    for (; nextInList < job.units && job.handback == Handback::kListOrder; ++nextInList)
        if (ended[nextInList]) handBack(nextInList);
    if (job.between) job.between(BatchProgress{done, {}});
    return handed;
}

}  // namespace testsupport
