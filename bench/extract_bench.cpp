// Throughput of ExtractSounds on ten-minute movies (and a twenty-minute MP3
// stream of one frame a block): MB of movie and sample frames per second,
// each run writing its files beside the movie. Large uncompressed movies are
// mapped, as sonfex-cli maps them.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchFiles.h"
#include "swf/MovieImage.h"
#include "swf/SwfFile.h"

namespace {

void RemoveProduced(const CSwfFile& swf) {
    for (const SoundFileInfo& info : swf.Produced()) std::remove(info.path.c_str());
}

void BM_ExtractSounds(benchmark::State& state, bench::Movie kind) {
    AllowMappedMovies();
    const bench::BenchFile& movie = bench::MovieFile(kind);
    uint64_t frames = 0;
    for (auto _ : state) {
        CSwfFile swf;
        const bool ok = swf.ExtractSounds(movie.path, {});
        state.PauseTiming();
        if (!ok || swf.Produced().size() != 1) {
            RemoveProduced(swf);
            state.SkipWithError("the movie did not give exactly one sound");
            break;
        }
        frames = swf.Produced().front().sampleCount;
        RemoveProduced(swf);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * movie.bytes));
    state.counters["movie_MB"] = static_cast<double>(movie.bytes) / 1e6;
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_ExtractSounds, adpcm_stream, bench::Movie::Adpcm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractSounds, adpcm_stream_cws, bench::Movie::AdpcmCompressed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractSounds, adpcm_stream_zws, bench::Movie::AdpcmLzma)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractSounds, adpcm_event, bench::Movie::AdpcmEvent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractSounds, pcm16_stream, bench::Movie::Pcm16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractSounds, mp3_stream, bench::Movie::Mp3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractSounds, mp3_stream_frame_per_block, bench::Movie::Mp3FramePerBlock)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
