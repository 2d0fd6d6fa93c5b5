// DecodeAdpcm alone, straight from an image in memory: sample frames per
// second by code size and channel count, for one stream block and for a
// ten-second event sound.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchMovies.h"
#include "BenchSignal.h"
#include "swf/AdpcmDecoder.h"

namespace {

// args: code size (2 to 5), channels (1 or 2), sample frames per call.
void BM_DecodeAdpcm(benchmark::State& state) {
    const int codeSize = static_cast<int>(state.range(0));
    const bool stereo = state.range(1) == 2;
    const uint32_t frames = static_cast<uint32_t>(state.range(2));
    const std::vector<int16_t> pcm = bench::MusicPcm16(frames, stereo ? 2 : 1, bench::kSampleRate);
    const testsupport::Bytes adpcm = bench::AdpcmData(pcm.data(), frames, stereo, codeSize);

    std::vector<uint8_t> out(size_t(frames) * (stereo ? 4 : 2));
    bool overrun = false;
    for (auto _ : state) {
        CSwfBitReader bits{ByteSpan(adpcm)};
        DecodeAdpcm(bits, frames, stereo, true, out.data());
        overrun = overrun || bits.Overrun();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (overrun) state.SkipWithError("the decoder read past the data");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * adpcm.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_DecodeAdpcm)
    ->ArgNames({"bits", "channels", "frames"})
    ->ArgsProduct({{2, 3, 4, 5}, {1, 2}, {bench::kBlockFrames}})
    ->Args({4, 2, 441000});

}  // namespace
