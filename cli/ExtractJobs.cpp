/*
 * Connects a batch runner to the movies' units: the units fill in the job, this code adds the
 * callbacks that turn its events into the caller's reports, and the runner then carries it out.
 */
#include "cli/ExtractJobs.h"

#include <algorithm>

#include "batch/BatchRunner.h"
#include "files/PosixFiles.h"
#include "files/Threads.h"
#include "swf/MovieUnits.h"

namespace cli {

void ExtractAll(const std::vector<std::string>& movies, const ExtractOptions& options, size_t jobs,
                const std::function<void(size_t, const MovieResult&)>& report,
                const std::function<void(size_t, size_t)>& progress,
                const std::function<void(size_t, size_t, const std::string&)>& fewerJobs,
                const std::function<void(size_t, const std::string&)>& fewerForFiles) {
    CMovieUnits units(movies, options, jobs);
    BatchJob job;
    units.Prepare(job);
    job.callerMayWork = true;  // one job needs no thread of its own
    job.handback = Handback::kListOrder;
    // The callbacks hold units and the parameters by reference, so the job must not outlive this
    // call.
    job.done = [&](size_t i, UnitEnd end) { report(i, units.Take(i, end)); };
    job.between = [&](const BatchProgress& now) { progress(now.done, units.SoundsWritten()); };
    // None started: this thread extracts the movies itself, the one job.
    job.fewerWorkers = [&](size_t started, size_t wanted, int error) {
        // With 0 of 8 started, the caller hears 1 of 8. The test is needed because calling an
        // empty std::function throws, and empty is the default.
        if (fewerJobs) fewerJobs(std::max<size_t>(started, 1), wanted, SystemText(error));
    };
    job.fewerForFiles = [&](size_t atWork, int error) {
        if (fewerForFiles) fewerForFiles(atWork, SystemText(error));
    };
    CBatchRunner runner(kWorkerStackBytes);
    runner.Run(job);
}

}  // namespace cli
