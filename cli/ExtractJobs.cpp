#include "cli/ExtractJobs.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "batch/BatchRunner.h"
#include "files/PosixFiles.h"
#include "files/Threads.h"
#include "swf/ParallelExtraction.h"

namespace cli {

namespace {

// One movie on a worker's CSwfFile, made at its first movie on the worker's
// own thread, away from the others' (a CSwfFile beside another in one array
// would share cache lines with it).
MovieResult ExtractOne(std::unique_ptr<CSwfFile>& swf, const std::string& movie, const ExtractOptions& options) {
    if (!swf) swf = std::make_unique<CSwfFile>();
    return ExtractMovie(*swf, movie, options);
}

}  // namespace

void ExtractAll(const std::vector<std::string>& movies, const ExtractOptions& options, size_t jobs,
                const std::function<void(size_t, const MovieResult&)>& report,
                const std::function<void(size_t, size_t)>& progress,
                const std::function<void(size_t, size_t, const std::string&)>& fewerJobs) {
    std::vector<MovieResult> results(movies.size());
    std::vector<std::unique_ptr<CSwfFile>> extractors(std::max<size_t>(jobs, 1));  // one a worker
    std::atomic<size_t> sounds{0};

    BatchJob job;
    job.units = movies.size();
    job.chains = GroupBySoundNames(movies, options.outputFolder);
    job.workers = jobs;
    job.callerMayWork = true;  // one job needs no thread of its own
    job.handback = Handback::kListOrder;
    job.work = [&](size_t i, size_t worker) {
        results[i] = ExtractOne(extractors[worker], movies[i], options);
        sounds += results[i].produced.size();
    };
    job.done = [&](size_t i, UnitEnd end) {
        MovieResult result = std::move(results[i]);
        if (end == UnitEnd::kOutOfMemory) {
            result = MovieResult{};
            result.refusal = ReasonCode::OutOfMemory;
        }
        report(i, result);
    };
    job.between = [&](const BatchProgress& now) { progress(now.done, sounds); };
    // None started: this thread extracts the movies itself, the one job.
    job.fewerWorkers = [&](size_t started, size_t wanted, int error) {
        if (fewerJobs) fewerJobs(std::max<size_t>(started, 1), wanted, SystemText(error));
    };
    CBatchRunner runner(kWorkerStackBytes);
    runner.Run(job);
}

}  // namespace cli
