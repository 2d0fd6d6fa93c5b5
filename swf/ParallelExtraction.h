#pragma once

// Extractions side by side: which movies must be extracted one after the
// other, and how many extractions the machine runs at once. The command
// line's --jobs and the window's batches both follow these, so that any
// number of workers gives the files and names of one.

#include <cstddef>
#include <string>
#include <vector>

#include "swf/SwfFile.h"

// The movies in groups that must be extracted one after the other: each
// group holds, in input order, the indexes of the movies whose sounds take
// names of one pattern (the same file name without extension, in the same
// folder as the file system knows it: outputFolder, or the movie's own when
// it is empty); groups are in the order of their first movie. Within a group
// the numbers each movie takes then never depend on which worker ran first.
std::vector<std::vector<size_t>> GroupBySoundNames(const std::vector<std::string>& movies,
                                                   const std::string& outputFolder);

// The number of cores this process may run on (at least 1).
size_t UsableCores();

// What one movie gave.
struct MovieResult {
    bool loaded = false;
    std::string loadError;
    std::string loadNote;  // what a lenient load let pass
    std::vector<SoundFileInfo> produced;
    std::vector<UnwrittenSound> unwritten;
    std::vector<SkippedSound> skipped;
    std::vector<DamagedSound> damaged;
    std::vector<BinaryMovie> embeddedMovies;  // the movies inside it (searched or not)
    std::vector<EmbeddedMovieReport> embeddedReports;
};

// Extracts one movie on a worker's CSwfFile (its options set by the caller)
// and leaves the CSwfFile reset for the next. Memory that runs out while the
// movie is handled, or its results copied, fails that movie alone with the
// reason "out of memory", its files removed.
MovieResult ExtractMovie(CSwfFile& swf, const std::string& movie, bool toMp3, const std::string& outputFolder = {});
