// EncodeWavToMp3 on a one-minute 44.1 kHz stereo WAV file.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchFiles.h"
#include "audio/WavToMp3.h"

namespace {

// Every iteration encodes to the same scratch path, so the file is removed once, after the loop,
// also when an encode has failed.
void BM_EncodeWavToMp3(benchmark::State& state) {
    const bench::BenchFile& wav = bench::SongWav();
    const std::string mp3 = bench::ScratchPath("encoded.mp3");
    for (auto _ : state) {
        uint32_t frames = 0;
        uint32_t rate = 0;
        if (!EncodeWavToMp3(wav.path, mp3, &frames, &rate)) {
            state.SkipWithError("EncodeWavToMp3 failed");
            break;
        }
    }
    std::remove(mp3.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wav.bytes));
    // This counter is multiplied by the iteration count before it is divided by the time, so it
    // takes the frames of one pass.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(wav.frames), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_EncodeWavToMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
