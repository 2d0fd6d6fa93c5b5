// The waveform of a whole sound: the peaks of every pixel column against
// peaks taken straight from the samples, for WAV, MP3 and FLAC files, any
// width, sounds shorter than the picture is wide; a scan in small steps
// gives what a scan in one go gives; a scan can be stopped.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/SoundDecoder.h"
#include "audio/Waveform.h"
#include "support/Reasons.h"
#include "support/Bytes.h"
#include "support/FlacWriter.h"
#include "support/Mp3Encoder.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace {

// Bursts of noise of changing loudness, a different one in each channel.
std::vector<int16_t> Bursts(uint32_t frames, uint16_t channels, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<int16_t> samples(size_t{frames} * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        const double loudness = 0.5 + 0.5 * std::sin(i / 3000.0);
        for (uint16_t c = 0; c < channels; ++c) {
            std::uniform_int_distribution<int> value(-32768, 32767);
            samples[size_t{i} * channels + c] = static_cast<int16_t>(value(random) * loudness * (c == 0 ? 1.0 : 0.6));
        }
    }
    return samples;
}

struct Column {
    std::vector<int16_t> low, high;
};

// The peaks of each column as the definition says, from the samples
// themselves: the sound in `parts` parts (part p starts at frame
// p * frames / parts), column c the parts from c * parts / columns up to
// (c + 1) * parts / columns (at least one).
Column Expected(const std::vector<int16_t>& samples, int channels, int columns, size_t parts) {
    const size_t frames = samples.size() / channels;
    Column expected;
    for (int column = 0; column < columns; ++column) {
        size_t first = parts * column / columns;
        size_t last = std::max(first + 1, parts * (column + 1) / columns);
        last = std::min(last, parts);
        first = std::min(first, last - 1);
        const size_t from = first * frames / parts, to = last * frames / parts;
        for (int c = 0; c < channels; ++c) {
            int16_t lo = 32767, hi = -32768;
            for (size_t i = from; i < to; ++i) {
                lo = std::min(lo, samples[i * channels + c]);
                hi = std::max(hi, samples[i * channels + c]);
            }
            expected.low.push_back(lo);
            expected.high.push_back(hi);
        }
    }
    return expected;
}

std::vector<int16_t> Decoded(const std::string& path) {
    const auto decoder = OpenSoundFile(path);
    std::vector<int16_t> all, piece(8192 * 2);
    for (long got; decoder && (got = decoder->Read(piece.data(), 4096)) > 0;)
        all.insert(all.end(), piece.begin(), piece.begin() + got * decoder->Channels());
    return all;
}

TEST(Waveform, EveryColumnHoldsThePeaksOfItsSamples) {
    TempDir dir;
    const struct {
        const char* name;
        const char* kind;
        uint16_t channels;
        uint32_t frames;
        uint32_t rate;
    } cases[] = {
        {"WavStereo", "wav", 2, 200000, 44100}, {"WavMono", "wav", 1, 90001, 22050},
        {"Mp3Stereo", "mp3", 2, 150000, 44100}, {"FlacStereo", "flac", 2, 123457, 44100},
        {"FlacMono", "flac", 1, 40000, 8000},   {"WavShorterThanAPicture", "wav", 2, 300, 44100},
        {"WavOneFrame", "wav", 1, 1, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> written = Bursts(c.frames, c.channels, c.frames);
        const std::string path = dir.File(std::string(c.name) + "." + c.kind);
        if (std::string(c.kind) == "wav") {
            WavSpec wav;
            wav.channels = c.channels;
            wav.sampleRate = c.rate;
            wav.samples = Pcm16(written);
            WriteFile(path, BuildWav(wav));
        } else if (std::string(c.kind) == "mp3") {
            ASSERT_TRUE(WriteTaggedMp3(path, written, c.channels, c.rate));
        } else {
            ASSERT_TRUE(WriteFlac(path, written, c.channels, c.rate));
        }
        // MP3 is lossy: its peaks are those of what it decodes to.
        const std::vector<int16_t> samples = std::string(c.kind) == "mp3" ? Decoded(path) : written;
        const auto decoder = OpenSoundFile(path);
        ASSERT_NE(decoder, nullptr);
        WaveformPeaks peaks;
        Reason reason;
        ASSERT_TRUE(ScanWaveform(*decoder, peaks, nullptr, &reason)) << reason;
        EXPECT_EQ(peaks.channels, c.channels);
        EXPECT_EQ(peaks.frames, static_cast<int64_t>(samples.size() / c.channels));
        EXPECT_EQ(peaks.parts, std::min<size_t>(kWaveformParts, samples.size() / c.channels));
        for (const int columns : {1, 7, 480, 1920, 9000}) {
            SCOPED_TRACE(columns);
            const Column expected = Expected(samples, c.channels, columns, peaks.parts);
            Column shown;
            WaveformColumns(peaks, columns, shown.low, shown.high);
            EXPECT_TRUE(shown.low == expected.low);
            EXPECT_TRUE(shown.high == expected.high);
        }
    }
}

// A window without a worker scans a piece between two rounds of its events:
// the same peaks, whatever the pieces; a FLAC stream that does not say its
// length is counted first.
TEST(Waveform, AScanInStepsGivesWhatAScanInOneGoGives) {
    TempDir dir;
    const std::vector<int16_t> samples = Bursts(100000, 2, 5);
    ASSERT_TRUE(WriteFlac(dir.File("said.flac"), samples, 2, 44100));
    ASSERT_TRUE(WriteFlac(dir.File("unsaid.flac"), samples, 2, 44100, false));
    const auto whole = OpenSoundFile(dir.File("said.flac"));
    ASSERT_NE(whole, nullptr);
    WaveformPeaks once;
    ASSERT_TRUE(ScanWaveform(*whole, once));
    for (const char* name : {"said.flac", "unsaid.flac"}) {
        for (const long step : {1L, 999L, 70000L}) {
            SCOPED_TRACE(std::string(name) + " in steps of " + std::to_string(step));
            const auto decoder = OpenSoundFile(dir.File(name));
            ASSERT_NE(decoder, nullptr);
            CWaveformScanner scanner(*decoder);
            int steps = 0;
            double progress = 0;
            while (scanner.Step(step)) {
                EXPECT_GE(scanner.Progress(), progress);
                progress = scanner.Progress();
                ++steps;
            }
            ASSERT_TRUE(scanner.Done()) << scanner.Error();
            EXPECT_EQ(scanner.Progress(), 1.0);
            EXPECT_GE(steps, 100000 / step - 1);
            EXPECT_EQ(scanner.Peaks().frames, once.frames);
            EXPECT_TRUE(scanner.Peaks().low == once.low);
            EXPECT_TRUE(scanner.Peaks().high == once.high);
        }
    }
}

TEST(Waveform, AScanStopsWhenAskedAndWhenTheDataIsDamaged) {
    TempDir dir;
    const std::vector<int16_t> samples = Bursts(300000, 2, 9);
    ASSERT_TRUE(WriteFlac(dir.File("sound.flac"), samples, 2, 44100));
    const auto decoder = OpenSoundFile(dir.File("sound.flac"));
    ASSERT_NE(decoder, nullptr);
    std::atomic<bool> stop{true};
    WaveformPeaks peaks;
    Reason reason;
    EXPECT_FALSE(ScanWaveform(*decoder, peaks, &stop, &reason));
    EXPECT_EQ(reason, Reason(ReasonCode::DecodingStopped));

    // A sound that ends before its length: the parts it never reached are silent.
    const Bytes bytes = ReadFile(dir.File("sound.flac"));
    WriteFile(dir.File("cut.flac"), Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
    const auto cut = OpenSoundFile(dir.File("cut.flac"));
    ASSERT_NE(cut, nullptr);
    if (ScanWaveform(*cut, peaks, nullptr, &reason)) {
        EXPECT_EQ(peaks.frames, 300000);
        EXPECT_EQ(peaks.low.back(), 0);
        EXPECT_EQ(peaks.high.back(), 0);
        EXPECT_NE(peaks.high.front(), 0);
    } else {
        EXPECT_TRUE(reason);
    }
}

}  // namespace
