#pragma once

// Runs the extraction of many movies on several threads: a batch of
// batch/BatchRunner whose units are the movies and their sounds
// (swf/MovieUnits.h). Each worker has its own CSwfFile; nothing is shared
// but the results, which are handed to the caller movie by movie in the
// order of the input, as one job gives them.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "swf/SwfFile.h"

namespace cli {

// Extracts every movie, jobs of them at a time. report(index, result) is called on the calling
// thread for each movie in input order, as soon as that movie and all before
// it are done; progress(done, sounds) whenever any movie is done.
// fewerJobs(started, wanted, why) is called once, first, when the system
// would not start all the workers wanted; the run goes on with those it
// started (none: the calling thread extracts the movies itself, and counts
// as the one job started). fewerForFiles(atWork, why) is called once when
// files could not be opened for want of descriptors while atWork jobs were
// at work: the run goes on with fewer at once, each file that failed so
// tried again.
void ExtractAll(const std::vector<std::string>& movies, const ExtractOptions& options, size_t jobs,
                const std::function<void(size_t, const MovieResult&)>& report,
                const std::function<void(size_t, size_t)>& progress,
                const std::function<void(size_t, size_t, const std::string&)>& fewerJobs = {},
                const std::function<void(size_t, const std::string&)>& fewerForFiles = {});

}  // namespace cli
