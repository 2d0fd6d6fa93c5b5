// DecodeAdpcm alone, straight from an image in memory: sample frames per
// second by code size and channel count, for one stream block and for a
// ten-second event sound.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchMovies.h"
#include "BenchSignal.h"
#include "swf/SwfFile.h"

namespace {

// args: code size (2 to 5), channels (1 or 2), sample frames per call.
void BM_DecodeAdpcm(benchmark::State& state) {
    const int codeSize = static_cast<int>(state.range(0));
    const bool stereo = state.range(1) == 2;
    const uint32_t frames = static_cast<uint32_t>(state.range(2));
    const std::vector<int16_t> pcm = bench::MusicPcm16(frames, stereo ? 2 : 1, bench::kSampleRate);
    const testsupport::Bytes adpcm = bench::AdpcmData(pcm.data(), frames, stereo, codeSize);

    CSwfFile swf;
    swf.data = std::make_unique<uint8_t[]>(adpcm.size());
    std::memcpy(swf.data.get(), adpcm.data(), adpcm.size());
    swf.dataSize = adpcm.size();
    swf.fileLength = static_cast<uint32_t>(adpcm.size());
    std::vector<uint8_t> out(size_t(frames) * (stereo ? 4 : 2));

    for (auto _ : state) {
        swf.pos = 0;
        swf.readEnd = static_cast<uint32_t>(adpcm.size());
        swf.overrun = false;
        swf.ResetBits();
        swf.DecodeAdpcm(frames, stereo, true, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (swf.overrun) state.SkipWithError("the decoder read past the data");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * adpcm.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_DecodeAdpcm)
    ->ArgNames({"bits", "channels", "frames"})
    ->ArgsProduct({{2, 3, 4, 5}, {1, 2}, {bench::kBlockFrames}})
    ->Args({4, 2, 441000});

}  // namespace
