#pragma once

// Work after a movie's walk that comes one piece a sound: each piece reads a
// file the walk wrote and writes a file of its own, so the pieces may run
// side by side, on any threads, in any order. What each gave is applied to
// the movie's result afterwards, in the order of its list, so the result is
// the same whichever ran first. The conversions of WAV files to MP3 and to
// FLAC are such (WavConversion.h); CMovieUnits hands the pieces to a
// batch's workers.

#include <cstddef>
#include <cstdint>

#include "swf/MovieResult.h"

class ISoundEncodings {
public:
    virtual ~ISoundEncodings() = default;

    // The pieces, fixed once made.
    virtual size_t Count() const = 0;
    // How much work piece k is (the bytes it reads), for the longest first.
    virtual uint64_t Size(size_t k) const = 0;
    // Does piece k; beside the others, on any thread. 0, or the errno
    // (EMFILE, ENFILE) when a file could not be opened for want of
    // descriptors: then nothing of it stays, and it may be done again.
    virtual int Encode(size_t k) = 0;
    // Once every piece has been done: what they gave goes into result, in
    // the order of its list. May throw std::bad_alloc; RemoveMade then
    // removes what result does not list yet.
    virtual void Apply(MovieResult& result) = 0;
    // Removes the files the pieces made that result does not list yet (the
    // movie is given up: memory ran out).
    virtual void RemoveMade() = 0;
    // Of the bytes the pieces read (the sum of their sizes), those read so
    // far, in pieces done and in hand; from any thread, for a progress bar.
    virtual uint64_t BytesDone() const = 0;
};
