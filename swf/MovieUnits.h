#pragma once

// Movies as the units of a batch (batch/BatchRunner.h): the one scheme of
// sonfex-cli extract --jobs and of the window's conversion of movies.
//
// - A movie is a unit: its walk runs on the worker that takes it. Then the
//   encoding of each of its WAV files to MP3 or FLAC is a part of it, which any free
//   worker takes, the longest first: one movie with many sounds keeps every
//   core busy.
// - Movies whose sounds take names of one pattern are a chain, extracted one
//   after the other in list order (GroupBySoundNames); the others start the
//   largest first.
// - A movie, or an encoding, that could not open a file for want of
//   descriptors, while other works held theirs, is undone and runs again
//   with fewer works at once (IBatchWork::RunAgainWithFewer).
// - Each movie's result is the one a single worker gives it, whatever ran
//   where: the files, the names, the numbers and the order of the lists.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/BatchRunner.h"
#include "swf/ExtractOptions.h"
#include "swf/MovieResult.h"

class CSwfFile;
class ISoundEncodings;

class CMovieUnits {
public:
    // movies in list order, extracted with options by up to workers at once.
    CMovieUnits(std::vector<std::string> movies, const ExtractOptions& options, size_t workers);
    ~CMovieUnits();
    CMovieUnits(const CMovieUnits&) = delete;
    CMovieUnits& operator=(const CMovieUnits&) = delete;

    // The job's units, chains, sizes, whether they split, its workers and
    // its work. before(i), when given, runs on the worker first thing at
    // every try of movie i (the window deletes the files of the movie's
    // last conversion there).
    void Prepare(BatchJob& job, std::function<void(size_t movie)> before = {});

    // Movie i's result, once the batch has handed it back with end: as
    // ExtractMovie on one worker gives it. kOutOfMemory: the movie is
    // refused for want of memory and nothing of it stays. Once a movie.
    MovieResult Take(size_t i, UnitEnd end);

    // How far movie i has come, from 0 to 1, for a progress bar; from any
    // thread.
    double Progress(size_t i) const;
    // The sound files the walks have written so far; from any thread.
    size_t SoundsWritten() const { return sounds_.load(std::memory_order_relaxed); }

private:
    struct Movie;

    void Walk(size_t i, IBatchWork& work);
    // Encoding k of movie i; mayRunAgain: on a part of its own, which the
    // batch may run again.
    void Encode(size_t i, size_t k, IBatchWork& work, bool mayRunAgain);

    const std::vector<std::string> paths_;
    const ExtractOptions options_;
    const size_t workers_;
    std::unique_ptr<Movie[]> movies_;
    std::vector<std::unique_ptr<CSwfFile>> extractors_;  // one a worker, made on its own thread
    std::function<void(size_t)> before_;
    std::atomic<size_t> sounds_{0};
};
