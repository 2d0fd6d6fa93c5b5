// The soundtrack's mixer on a ten-minute cartoon-like timeline and on a
// sprite placed 10,000 times, and FLAC encoding of one minute of music.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "BenchFiles.h"
#include "BenchSignal.h"
#include "audio/FlacEncoder.h"
#include "audio/SoundtrackMixer.h"

namespace {

using Mixer = CSoundtrackMixer;

constexpr uint32_t kFrameRate256 = 12 * 256;

std::shared_ptr<const Mixer::Source> MusicSource(uint32_t frames, uint16_t channels, uint32_t rate) {
    auto source = std::make_shared<Mixer::Source>();
    source->rate = {rate, 1};
    source->channels = channels;
    source->samples = bench::MusicPcm16(frames, channels, rate);
    return source;
}

// Ten minutes at 12 fps: a 22.05 kHz stereo stream, one block a frame, and a
// two-second 11 kHz mono effect with a fade and three loops every two
// seconds: the stream, resampled, and three or four sounds at a time.
void BM_MixCartoon(benchmark::State& state) {
    const uint32_t movieFrames = 600 * 12;
    const auto stream = bench::MusicPcm16(600 * 22050, 2, 22050);
    const auto effect = MusicSource(2 * 11025, 1, 11025);
    Mixer::SoundInfo fade;
    fade.loopCount = 3;
    fade.envelope = {{0, 0, 32768}, {88200, 32768, 0}};
    uint64_t checksum = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        Mixer mixer([&](const int16_t* samples, size_t count) {
            checksum += static_cast<uint16_t>(samples[count - 1]);
            return true;
        });
        const Mixer::StreamId id = mixer.StartStream(0, {22050, 1}, 2);
        uint64_t given = 0;
        for (uint32_t frame = 0; frame < movieFrames; ++frame) {
            const uint64_t end = (uint64_t{frame} + 1) * 22050 / 12;  // 1837 or 1838 frames a block
            mixer.AppendStream(id, stream.data() + 2 * given, end - given);
            given = end;
            if (frame % 24 == 0) mixer.StartSound(effect, fade, Mixer::FrameStart(frame, kFrameRate256));
            mixer.AdvanceTo(Mixer::FrameStart(frame + 1, kFrameRate256));
        }
        mixer.Finish(Mixer::FrameStart(movieFrames, kFrameRate256));
        frames = mixer.FramesWritten();
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

// A sprite placed 10,000 times over 16,000 frames, each instance starting a
// one-second music loop of a thousand loops: no more than 32 play at once,
// and at the end each plays out only the loop it is in.
void BM_MixManyInstances(benchmark::State& state) {
    const auto music = MusicSource(22050, 2, 22050);
    Mixer::SoundInfo forever;
    forever.loopCount = 1000;
    uint64_t frames = 0;
    for (auto _ : state) {
        Mixer mixer([](const int16_t*, size_t) { return true; });
        for (uint32_t instance = 0; instance < 10000; ++instance) {
            mixer.StartSound(music, forever, Mixer::FrameStart(instance * 16000ull / 10000, kFrameRate256));
        }
        mixer.Finish(Mixer::FrameStart(16000, kFrameRate256));
        frames = mixer.FramesWritten();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

// One minute of 44.1 kHz stereo music through the encoder into a file, as
// the export writes it: through the output's buffer, a stream block of 3675
// frames at a time.
void BM_EncodeFlac(benchmark::State& state) {
    const uint32_t frames = 60 * 44100;
    const auto pcm = bench::MusicPcm16(frames, 2, 44100);
    const std::string path = bench::ScratchPath("encoded.flac");
    WriteBuffer buffer;
    uint64_t size = 0;
    for (auto _ : state) {
        std::remove(path.c_str());
        COutputFile output;
        int error = 0;
        CFlacEncoder encoder;
        bool ok = output.Create(path, &buffer, &error) && encoder.Start(output, {44100, 2, 16});
        for (uint32_t at = 0; ok && at < frames; at += 3675) {
            ok = encoder.WriteSamples(pcm.data() + 2 * at, std::min<uint32_t>(3675, frames - at));
        }
        size = output.Size();
        if (!ok || !encoder.Finish() || !output.Close() || !output.Publish(path, &error)) {
            state.SkipWithError("the FLAC file could not be written");
            break;
        }
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * frames * 4);
    state.counters["flac_MiB"] = static_cast<double>(size) / (1 << 20);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_MixCartoon)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixManyInstances)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeFlac)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
