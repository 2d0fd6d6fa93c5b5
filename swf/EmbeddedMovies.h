#pragma once

// Movies inside movies: the data of a DefineBinaryData tag (how
// ActionScript 3 games pack the movies they load with Loader.loadBytes) can
// be a whole movie, with sounds of its own. Each is read as if its bytes were
// a file of its own, and its sounds continue the numbering of the movie that
// holds it.

#include <cstdint>
#include <vector>

#include "swf/ExtractOptions.h"
#include "swf/MovieLoader.h"
#include "swf/MovieResult.h"
#include "swf/OutputNames.h"

// Extracts the sounds of each movie that holder's binary data holds, in tag
// order, each movie's own embedded movies after its own sounds, into
// result; their records carry the ids of the binary data they are in,
// after embeddedIn (the ids that hold holder). depth is theirs (1 for the
// movies inside the movie given), budgetLeft the uncompressed bytes they may
// still take. A movie that cannot be read, or lies past a bound, is
// reported.
void ExtractEmbeddedMovies(const CSwfMovie& holder, const std::vector<BinaryMovie>& movies, COutputNames& names,
                           const ExtractOptions& options, const ExtractLimits& limits, MovieResult& result,
                           const std::vector<uint16_t>& embeddedIn, int depth, uint64_t& budgetLeft);
