#pragma once

// Movies inside movies, and the audio files they keep: the data of a
// DefineBinaryData tag (how ActionScript 3 games pack the movies they load
// with Loader.loadBytes, and the MP3 files they play) can be a whole movie,
// with sounds of its own, or a whole audio file. Each movie is read as if
// its bytes were a file of its own; its sounds, and the audio files, continue
// the numbering of the movie that holds them, in the tag order of the binary
// data.
//
// What a movie may give is bounded, whatever it claims: no deeper than
// kMaxEmbeddingDepth, no more than a budget of uncompressed bytes and one of
// movies read for all the movies inside one movie (ExtractLimits), so that a
// kilobyte that nests 4^15 copies of a movie ends with a reason in a moment,
// in bounded memory and with a few lines of report.

#include <cstdint>
#include <vector>

#include "swf/ExtractOptions.h"
#include "swf/MovieLoader.h"
#include "swf/MovieResult.h"
#include "swf/OutputNames.h"
#include "swf/SoundExtractor.h"

// What the movies inside one movie may still take.
struct EmbeddedBudget {
    uint64_t bytesLeft = 0;   // uncompressed, compressed movies or not
    uint32_t moviesLeft = 0;  // movies read
};

// Writes, in tag order, each audio file that holder's binary data holds and
// the sounds of each movie it holds (each movie's own binary data after its
// own sounds) into result; their records carry the ids of the binary data
// they are in, after embeddedIn (the ids that hold holder). depth is that of
// the movies (1 for those inside the movie given). A movie that cannot be
// read, or lies past a bound, is reported; one that memory runs out for is
// reported as such, and what was written before it stays.
void ExtractBinaryData(const CSwfMovie& holder, const std::vector<BinaryData>& items, COutputNames& names,
                       const ExtractOptions& options, const ExtractLimits& limits, MovieResult& result,
                       const std::vector<uint16_t>& embeddedIn, int depth, EmbeddedBudget& budget);
