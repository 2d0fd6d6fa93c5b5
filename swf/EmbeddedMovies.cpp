#include "swf/EmbeddedMovies.h"

#include "swf/SoundExtractor.h"

void ExtractEmbeddedMovies(const CSwfMovie& holder, const std::vector<BinaryMovie>& movies, COutputNames& names,
                           const ExtractOptions& options, const ExtractLimits& limits, MovieResult& result,
                           const std::vector<uint16_t>& embeddedIn, int depth, uint64_t& budgetLeft) {
    for (const BinaryMovie& inside : movies) {
        std::vector<uint16_t> ids = embeddedIn;
        ids.push_back(inside.id);
        if (depth > kMaxEmbeddingDepth) {
            result.embeddedReports.push_back({ids, Reason::Numbers(ReasonCode::EmbeddedTooDeep, kMaxEmbeddingDepth), true});
            continue;
        }
        LoadOptions load;
        load.lenient = options.lenient;
        load.decompressLimit = budgetLeft;
        load.decompressBudget = limits.embeddedBytes;
        const MovieLoad loaded = LoadMovieBytes(holder.Image().Sub(inside.offset, inside.size), load);
        if (!loaded.movie) {
            result.embeddedReports.push_back({ids, loaded.refusal, true});
            continue;
        }
        const CSwfMovie& movie = *loaded.movie;
        if (!movie.IsBorrowed()) budgetLeft -= movie.Image().size;
        if (movie.Note()) result.embeddedReports.push_back({ids, movie.Note(), false});
        std::vector<BinaryMovie> inner;
        {
            CSoundExtractor extractor(movie, names, options, limits, result, ids);
            extractor.Walk();
            inner = extractor.BinaryMovies();
        }
        ExtractEmbeddedMovies(movie, inner, names, options, limits, result, ids, depth + 1, budgetLeft);
    }
}
