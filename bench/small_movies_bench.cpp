// Movies that are small for the work they ask: SoundStreamHead tags that get
// no block (each names an output and used to make and remove a file), and
// one stream of one-byte blocks (each used to be a write of its own). The
// time should grow with the movie's bytes, about in proportion.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchFiles.h"
#include "BenchMovies.h"
#include "support/Bytes.h"
#include "swf/SwfFile.h"

namespace {

void Extract(benchmark::State& state, const std::string& path, uint64_t bytes) {
    for (auto _ : state) {
        CSwfFile swf;
        if (!swf.ExtractSounds(path, {})) {
            state.SkipWithError("the movie was refused");
            break;
        }
        state.PauseTiming();
        for (const SoundFileInfo& info : swf.Produced()) std::remove(info.path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["movie_KB"] = static_cast<double>(bytes) / 1e3;
}

// arg: number of SoundStreamHead tags.
void BM_EmptyStreams(benchmark::State& state) {
    const testsupport::Bytes movie = bench::EmptyStreamsMovie(static_cast<uint32_t>(state.range(0))).Build(false);
    const std::string path = bench::ScratchPath("empty-streams.swf");
    testsupport::WriteFile(path, movie);
    Extract(state, path, movie.size());
}

// arg: number of one-byte SoundStreamBlock tags.
void BM_TinyBlocks(benchmark::State& state) {
    const testsupport::Bytes movie = bench::TinyBlocksMovie(static_cast<uint32_t>(state.range(0))).Build(false);
    const std::string path = bench::ScratchPath("tiny-blocks.swf");
    testsupport::WriteFile(path, movie);
    Extract(state, path, movie.size());
}

BENCHMARK(BM_EmptyStreams)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TinyBlocks)->Arg(500000)->Arg(1000000)->Arg(2000000)->Arg(4000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
