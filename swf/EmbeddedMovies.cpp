#include "swf/EmbeddedMovies.h"

#include <new>

#include "swf/AudioAssets.h"

namespace {

// Reads one movie inside holder and writes what it gives; false when it was
// refused (reported).
void ExtractEmbeddedMovie(const CSwfMovie& holder, const BinaryData& inside, COutputNames& names,
                          const ExtractOptions& options, const ExtractLimits& limits, MovieResult& result,
                          const std::vector<uint16_t>& ids, int depth, EmbeddedBudget& budget) {
    LoadOptions load;
    load.lenient = options.lenient;
    load.decompressLimit = budget.bytesLeft;
    load.decompressBudget = limits.embeddedBytes;
    const MovieLoad loaded = LoadMovieBytes(holder.Image().Sub(inside.offset, inside.size), load);
    if (!loaded.movie) {
        result.AddEmbeddedReport({ids, loaded.refusal, true});
        return;
    }
    const CSwfMovie& movie = *loaded.movie;
    // A movie read where it lies costs no copy, but gives as much to walk.
    const uint64_t size = movie.Image().size;
    if (size > budget.bytesLeft) {
        result.AddEmbeddedReport(
            {ids, Reason::Numbers(ReasonCode::OverEmbeddedBudget, static_cast<int64_t>(size),
                                  static_cast<int64_t>(budget.bytesLeft), static_cast<int64_t>(limits.embeddedBytes)),
             true});
        return;
    }
    budget.bytesLeft -= size;
    --budget.moviesLeft;
    if (movie.Note()) result.AddEmbeddedReport({ids, movie.Note(), false});
    std::vector<BinaryData> inner;
    {
        CSoundExtractor extractor(movie, names, options, limits, result, ids);
        extractor.Walk();
        inner = extractor.BinaryDataFound();
    }
    ExtractBinaryData(movie, inner, names, options, limits, result, ids, depth + 1, budget);
}

}  // namespace

void ExtractBinaryData(const CSwfMovie& holder, const std::vector<BinaryData>& items, COutputNames& names,
                       const ExtractOptions& options, const ExtractLimits& limits, MovieResult& result,
                       const std::vector<uint16_t>& embeddedIn, int depth, EmbeddedBudget& budget) {
    for (const BinaryData& item : items) {
        if (result.stopped) return;
        if (item.audio) {
            WriteAudioAsset(holder, item, names, options, limits, result, embeddedIn);
            continue;
        }
        std::vector<uint16_t> ids = embeddedIn;
        ids.push_back(item.id);
        if (depth > kMaxEmbeddingDepth) {
            result.AddEmbeddedReport({ids, Reason::Numbers(ReasonCode::EmbeddedTooDeep, kMaxEmbeddingDepth), true});
            continue;
        }
        if (budget.moviesLeft == 0) {
            result.AddEmbeddedReport({ids, Reason::Numbers(ReasonCode::TooManyEmbeddedMovies, limits.embeddedMovies), true});
            continue;
        }
        // Memory that runs out for one movie inside fails that movie alone:
        // its files being written went as the stack unwound, those written
        // stay, and the movie that holds it goes on.
        try {
            ExtractEmbeddedMovie(holder, item, names, options, limits, result, ids, depth, budget);
        } catch (const std::bad_alloc&) {
            result.AddEmbeddedReport({ids, ReasonCode::OutOfMemory, true});
        }
    }
}
