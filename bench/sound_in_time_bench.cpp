// Sound in time against today's extraction of the same movies, in one run:
// --timeline and --flac on ten-minute streams; the soundtrack of a
// ten-minute cartoon against its floor (decoding each of its sources once
// and writing a file of its length); the soundtrack of 16,000 frames with a
// sprite placed 10,000 times against the extraction of that movie and
// against writing a file of its length.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchFiles.h"
#include "support/Bytes.h"
#include "audio/Mp3Decoder.h"
#include "audio/SoundFileWriter.h"
#include "swf/AdpcmDecoder.h"
#include "swf/MovieImage.h"
#include "swf/MovieLoader.h"
#include "swf/MovieTimelines.h"
#include "swf/OutputNames.h"
#include "swf/Soundtrack.h"
#include "swf/SwfFile.h"

namespace {

void RemoveProduced(const MovieResult& result) {
    for (const SoundFileInfo& info : result.produced) std::remove(info.path.c_str());
}

// ExtractSounds of the movie with the options, its files removed between
// iterations outside the timing.
void BM_Extract(benchmark::State& state, bench::Movie kind, ExtractOptions options) {
    AllowMappedMovies();
    const bench::BenchFile& movie = bench::MovieFile(kind);
    uint64_t bytes = 0;
    for (auto _ : state) {
        CSwfFile swf;
        const bool ok = swf.ExtractSounds(movie.path, options);
        state.PauseTiming();
        const MovieResult result = swf.TakeResult();
        bytes = 0;
        for (const SoundFileInfo& info : result.produced) bytes += testsupport::ReadFile(info.path).size();
        RemoveProduced(result);
        if (!ok || result.produced.empty() || !result.unwritten.empty()) {
            state.SkipWithError("the movie was not extracted whole");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["movie_MB"] = static_cast<double>(movie.bytes) / 1e6;
    state.counters["written_MB"] = static_cast<double>(bytes) / 1e6;
}

const ExtractOptions kToday = {};
const ExtractOptions kTimeline = {.timeline = true};
const ExtractOptions kFlac = {.flac = true};
const ExtractOptions kSoundtrack = {.soundtrack = true};

BENCHMARK_CAPTURE(BM_Extract, gapped_adpcm/today, bench::Movie::GappedAdpcm, kToday)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, gapped_adpcm/timeline, bench::Movie::GappedAdpcm, kTimeline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, gapped_adpcm/flac, bench::Movie::GappedAdpcm, kFlac)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, pcm16_stream/today, bench::Movie::Pcm16, kToday)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, pcm16_stream/flac, bench::Movie::Pcm16, kFlac)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, mp3_stream/today, bench::Movie::Mp3, kToday)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, mp3_stream/timeline, bench::Movie::Mp3, kTimeline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, cartoon/today, bench::Movie::Cartoon, kToday)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, cartoon/soundtrack, bench::Movie::Cartoon, kSoundtrack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, crowd/today, bench::Movie::Crowd, kToday)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, crowd/soundtrack, bench::Movie::Crowd, kSoundtrack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, crowd_at_once/today, bench::Movie::CrowdAtOnce, kToday)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Extract, crowd_at_once/soundtrack, bench::Movie::CrowdAtOnce, kSoundtrack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The soundtrack alone, as the extraction writes it.
void BM_Soundtrack(benchmark::State& state, bench::Movie kind) {
    const bench::BenchFile& file = bench::MovieFile(kind);
    const MovieLoad load = LoadMovieFile(file.path);
    if (!load.movie) {
        state.SkipWithError("the movie could not be loaded");
        return;
    }
    WriteBuffer buffer;
    uint64_t frames = 0;
    for (auto _ : state) {
        MovieResult result;
        COutputNames names(bench::ScratchPath("soundtrack"), ".mp3", false);
        WriteSoundtrack(*load.movie, names, {}, buffer, result, {});
        state.PauseTiming();
        if (result.produced.size() != 1) {
            state.SkipWithError("no soundtrack");
            break;
        }
        frames = result.produced[0].sampleCount;
        RemoveProduced(result);
        state.ResumeTiming();
    }
    state.counters["seconds"] = static_cast<double>(frames) / 44100;
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

// Writes a 44.1 kHz stereo WAV file of the given length through the
// extraction's writer (its buffer, written behind).
void WriteSilentWav(WriteBuffer& buffer, uint64_t frames) {
    CSoundFileWriter::Layout layout;
    layout.container = CSoundFileWriter::Container::Wav;
    layout.channels = 2;
    layout.bitsPerSample = 16;
    layout.sampleRate = 44100;
    CSoundFileWriter file(layout);
    const std::string path = bench::ScratchPath("floor.wav");
    std::remove(path.c_str());
    int error = 0;
    if (!file.Create(path, &buffer, true)) return;
    static const std::vector<uint8_t> zeros(4 * 4096, 0);
    for (uint64_t done = 0; done < frames; done += 4096) file.Append(zeros.data(), std::min<uint64_t>(4096, frames - done) * 4);
    file.Close();
    file.Publish(path, &error);
    std::remove(path.c_str());
}

// The floor of the cartoon's soundtrack: every source decoded once (the
// dialogue stream block by block, the one-minute MP3 music, the effects,
// the walk cycle's blocks) and a file of the soundtrack's length written.
void BM_CartoonFloor(benchmark::State& state) {
    const MovieLoad load = LoadMovieFile(bench::MovieFile(bench::Movie::Cartoon).path);
    if (!load.movie) {
        state.SkipWithError("the movie could not be loaded");
        return;
    }
    const CMovieTimelines timelines(*load.movie);
    WriteBuffer buffer;
    std::vector<uint8_t> decoded;
    std::vector<int16_t> pcm(4096 * 2);
    for (auto _ : state) {
        auto decodeAdpcm = [&](ByteSpan data, uint32_t frames, bool stereo) {
            decoded.resize(size_t{frames} * (stereo ? 4 : 2));
            CSwfBitReader bits(data);
            DecodeAdpcm(bits, frames, stereo, true, decoded.data());
            benchmark::DoNotOptimize(decoded.data());
        };
        for (const Timeline* timeline : {&timelines.Main(), timelines.Sprite(20)}) {
            for (const TimelineBlock& block : timeline->blocks) {
                const SoundEncoding& flags = timeline->heads[block.head].stream;
                decodeAdpcm(block.data, timeline->heads[block.head].blockSampleCount, flags.isStereo);
            }
        }
        for (uint16_t id = 10; id < 13; ++id) decodeAdpcm(timelines.Sound(id)->data, timelines.Sound(id)->sampleCount, false);
        const DefineSoundTag& music = *timelines.Sound(1);
        CMp3Decoder mp3;
        mp3.OpenMemory(music.data.data, music.data.size, nullptr, false);
        while (mp3.Read(pcm.data(), 4096) > 0) benchmark::DoNotOptimize(pcm.data());
        WriteSilentWav(buffer, 600ull * 44100);
    }
}

BENCHMARK_CAPTURE(BM_Soundtrack, cartoon, bench::Movie::Cartoon)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CartoonFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Soundtrack, crowd, bench::Movie::Crowd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Soundtrack, crowd_at_once, bench::Movie::CrowdAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file of the crowd's soundtrack length (16,000 frames at 12 fps), written.
void BM_CrowdFloor(benchmark::State& state) {
    WriteBuffer buffer;
    for (auto _ : state) WriteSilentWav(buffer, 16000ull * 44100 / 12);
}
BENCHMARK(BM_CrowdFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
