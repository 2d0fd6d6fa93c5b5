#pragma once

// What an extraction is asked to do, in one value: the window builds it from
// its options, the command line from its flags.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/SoundFileWriter.h"
#include "files/ClaimedFiles.h"
#include "swf/MovieLoader.h"

struct ExtractOptions {
    bool toMp3 = false;     // every WAV file is encoded to MP3 (the WAV goes)
    // Speech sounds (Nellymoser, Speex, G.711) are decoded and written; off,
    // they are passed over without using a number, and listed as skipped.
    bool speech = false;
    // The sounds of the movies inside the movie (DefineBinaryData tags whose
    // data is a movie) are extracted too, after the movie's own, and so are
    // the audio files (MP3, WAV, Ogg, FLAC) its binary data holds, as they
    // stand; both in the tag order of the binary data.
    bool embedded = false;
    // A movie shorter than its header says is read as far as it goes
    // instead of being refused; the result's note says so.
    bool lenient = false;
    // Every sound that would be a WAV file (decoded PCM, ADPCM, speech, the
    // soundtrack) becomes a FLAC file instead, of the same name: written as
    // WAV, then encoded (the WAV goes), numbered as with toMp3. MP3 sounds
    // stay MP3. Never together with toMp3.
    bool flac = false;
    // Each frame of a stream's timeline between its first block and its last
    // that holds no block adds a frame's worth of silence to the stream's
    // file, so that it stays in time with the frames.
    bool timeline = false;
    // The movie's soundtrack is written too (STEM_soundtrack.wav): its main
    // timeline played once, every sound its timelines start mixed in.
    bool soundtrack = false;
    // A sound the movie names (ExportAssets, SymbolClass) is written as
    // STEM_NNN_NAME.EXT, its first name made into a file name; one without a
    // name stays STEM_NNN.EXT.
    bool names = false;
    // Where the sounds go, named after the movie's file name; empty: beside
    // the movie.
    std::string outputFolder = {};
    // The files the run this extraction is part of gave to sounds so far
    // (shared by its extractions): a file an earlier run wrote is taken as a
    // sound's only when no other sound of this run has it. None: the
    // extraction is a run of its own.
    std::shared_ptr<CClaimedFiles> claims = {};
};

// The movies inside one movie that are read, at all depths: the games and
// preloaders that pack movies carry a few, a game of many levels a few
// hundred; a movie holding more is built to be a bomb (4^15 copies of one
// movie fit in a kilobyte), and the ones past this are refused unread.
inline constexpr uint32_t kEmbeddedMoviesBudget = 4096;
// The files one movie gives, its embedded movies' included: real games give
// a few dozen sounds (65 at most among 55 audited), sound libraries a few
// thousand; past this the extraction of the movie stops with a reason, so
// that no movie fills a disk with tiny files.
inline constexpr uint32_t kFilesBudget = 16384;

// Bounds that real movies never come near, lowered by tests only (which
// cannot write 4 GiB files or nest half a gigabyte of movies).
struct ExtractLimits {
    uint64_t wavDataBytes = kMaxWavDataBytes;            // sample bytes of one WAV file
    uint64_t embeddedBytes = kEmbeddedBytesBudget;       // the movies inside one movie, uncompressed, all together
    // The work of a soundtrack's sprites in all, a few seconds of it: each
    // frame of a sprite run, and each sprite placed and removed, counts one,
    // and one more for each sprite it is inside. A hundred sprites doing
    // something in every frame of a movie of 16,000 frames need a tenth of
    // it; a movie that fills the stage with sprites placing sprites is not
    // played on past it (its main timeline is).
    uint64_t soundtrackSpriteWork = uint64_t{1} << 24;
    uint32_t embeddedMovies = kEmbeddedMoviesBudget;     // the movies inside one movie that are read
    uint32_t files = kFilesBudget;                       // the files one movie gives, its embedded movies' included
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
    // false: the caller runs the conversion of the WAV files that the
    // options ask for (WavConversionFor: CMp3Pass, CFlacPass), in pieces, on
    // threads of its own; the WAV files stay WAV here.
    bool conversionHere = true;
    WalkProgress* progress = nullptr;  // none: nobody asks
};
