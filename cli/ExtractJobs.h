#pragma once

// Runs the extraction of many movies on several threads (a batch of
// batch/BatchRunner, a movie a unit). Each worker has its own CSwfFile;
// nothing is shared but the results, which are handed to the caller movie by
// movie in the order of the input.
//
// Movies whose sounds would take names of one pattern (GroupBySoundNames)
// are extracted one after the other in input order, so any number of jobs
// gives the files one job gives.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "swf/ParallelExtraction.h"
#include "swf/SwfFile.h"

namespace cli {

// Extracts every movie, jobs of them at a time. report(index, result) is called on the calling
// thread for each movie in input order, as soon as that movie and all before
// it are done; progress(done, sounds) whenever any movie is done.
// fewerJobs(started, wanted, why) is called once, first, when the system
// would not start all the workers wanted; the run goes on with those it
// started (none: the calling thread extracts the movies itself, and counts
// as the one job started).
void ExtractAll(const std::vector<std::string>& movies, const ExtractOptions& options, size_t jobs,
                const std::function<void(size_t, const MovieResult&)>& report,
                const std::function<void(size_t, size_t)>& progress,
                const std::function<void(size_t, size_t, const std::string&)>& fewerJobs = {});

}  // namespace cli
