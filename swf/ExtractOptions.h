#pragma once

// What an extraction is asked to do, in one value: the window builds it from
// its options, the command line from its flags.

#include <atomic>
#include <cstdint>
#include <string>

#include "audio/SoundFileWriter.h"
#include "swf/MovieLoader.h"

struct ExtractOptions {
    bool toMp3 = false;     // every WAV file is encoded to MP3 (the WAV goes)
    // Speech sounds (Nellymoser, Speex, G.711) are decoded and written; off,
    // they are passed over without using a number, and listed as skipped.
    bool speech = false;
    // The sounds of the movies inside the movie (DefineBinaryData tags whose
    // data is a movie) are extracted too, after the movie's own.
    bool embedded = false;
    // A movie shorter than its header says is read as far as it goes
    // instead of being refused; the result's note says so.
    bool lenient = false;
    // Where the sounds go, named after the movie's file name; empty: beside
    // the movie.
    std::string outputFolder = {};
};

// Bounds that real movies never come near, lowered by tests only (which
// cannot write 4 GiB files or nest half a gigabyte of movies).
struct ExtractLimits {
    uint64_t wavDataBytes = kMaxWavDataBytes;            // sample bytes of one WAV file
    uint64_t embeddedBytes = kEmbeddedBytesBudget;       // the movies inside one movie, uncompressed, all together
};

// Movies inside movies are read no deeper than this below the movie given.
inline constexpr int kMaxEmbeddingDepth = 16;

// How far a walk has come through the tags of its movie's main timeline, in
// bytes, for a progress bar on another thread.
struct WalkProgress {
    std::atomic<uint64_t> walked{0};
    std::atomic<uint64_t> of{0};  // the bytes of the movie's tags; 0 until the walk begins
};

// How an extraction runs for a caller that shares its work out.
struct ExtractControl {
    // false: the caller runs the MP3 pass (CMp3Pass) that the options ask
    // for, in pieces, on threads of its own; the WAV files stay WAV here.
    bool mp3PassHere = true;
    WalkProgress* progress = nullptr;  // none: nobody asks
};
