#pragma once

// A batch runner for tests that act at a given unit: the units run one at a
// time, on the calling thread, and before each one's work the test's act
// runs there too, after the batch's duties (between) have shown the unit in
// hand. A Cancel then still lets that unit run, its parts included; a
// Cancel seen before it (in its between) starts none. The parts a unit
// splits off run right after its work, in the order they were added, each
// after the batch's duties and the test's part act. Chains are kept, and
// units are handed back as the job asks. No work is ever run again: one at
// a time, none holds what another lacks.
//
// The order of the units that may start is the lowest first, as one worker
// takes them, or the highest first, as the last of several workers may get
// them: a test of what chains must keep together then fails where a chain
// is missing.

#include <atomic>
#include <cstddef>
#include <functional>

#include "batch/BatchRunner.h"

namespace testsupport {

class StepwiseRunner final : public IBatchRunner {
public:
    enum class Order { kLowestFirst, kHighestFirst };

    void SetOrder(Order order) { order_ = order; }
    // act(unit) runs as each unit starts (unit from 0); empty: nothing.
    void AtUnit(std::function<void(size_t unit)> act) { act_ = std::move(act); }
    // The batch's duties see up to count units in hand as each unit starts:
    // it and the next ones that may start, as several workers would hold
    // them (the units still go one at a time).
    void ShowInHand(size_t count) { inHand_ = count; }
    // act(unit, part) runs as each part of a unit starts (part from 0, in
    // the order the unit added them); empty: nothing.
    void AtPart(std::function<void(size_t unit, size_t part)> act) { partAct_ = std::move(act); }

    size_t Run(const BatchJob& job) override;
    void Cancel() override { cancelled_ = true; }

private:
    Order order_ = Order::kLowestFirst;
    std::function<void(size_t)> act_;
    size_t inHand_ = 1;
    std::function<void(size_t, size_t)> partAct_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace testsupport
