// Movies inside movies: ExtractSounds with the embedded movies searched, on
// a game of many embedded CWS movies (each inflated, walked and its sound
// written) and on a movie of many embedded movies that hold nothing (the
// cost of finding and reading each one). The time should grow with the
// movie's bytes, about in proportion.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchFiles.h"
#include "BenchMovies.h"
#include "BenchSignal.h"
#include "support/Bytes.h"
#include "swf/SwfFile.h"

namespace {

void Extract(benchmark::State& state, const std::string& path, uint64_t bytes, size_t sounds) {
    for (auto _ : state) {
        CSwfFile swf;
        const bool ok = swf.ExtractSounds(path, {.embedded = true});
        state.PauseTiming();
        const size_t produced = swf.Produced().size();
        for (const SoundFileInfo& info : swf.Produced()) std::remove(info.path.c_str());
        if (!ok || produced != sounds || !swf.Result().embeddedReports.empty()) {
            state.SkipWithError("the movie did not give the sounds of all its embedded movies");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["movie_KB"] = static_cast<double>(bytes) / 1e3;
}

// arg: number of embedded movies, each a quarter of a second of ADPCM.
void BM_EmbeddedMovies(benchmark::State& state) {
    static const std::vector<int16_t> music = bench::MusicPcm16(bench::kSampleRate * 10, 2, bench::kSampleRate);
    const auto movies = static_cast<uint32_t>(state.range(0));
    const testsupport::Bytes movie = bench::EmbeddedMoviesMovie(music, movies).Build(false);
    const std::string path = bench::ScratchPath("embedded-movies.swf");
    testsupport::WriteFile(path, movie);
    Extract(state, path, movie.size(), movies);
}

// arg: number of embedded movies that hold no tag at all.
void BM_TinyEmbeddedMovies(benchmark::State& state) {
    const testsupport::Bytes movie = bench::TinyEmbeddedMoviesMovie(static_cast<uint32_t>(state.range(0))).Build(false);
    const std::string path = bench::ScratchPath("tiny-embedded-movies.swf");
    testsupport::WriteFile(path, movie);
    Extract(state, path, movie.size(), 0);
}

BENCHMARK(BM_EmbeddedMovies)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TinyEmbeddedMovies)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
