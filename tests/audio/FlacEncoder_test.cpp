// FLAC files written through the files layer's output, read back by libFLAC's
// decoder: the samples, STREAMINFO, and what a failed write leaves.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/FlacEncoder.h"
#include "support/Bytes.h"
#include "support/FileSizeLimit.h"
#include "support/FlacReader.h"

using namespace testsupport;

namespace {

// Sample bytes as a WAV file's data chunk holds them: a tone under noise, so
// that the encoder has something to predict and something it cannot.
Bytes WavSampleBytes(uint32_t frames, const FlacFormat& format, uint32_t seed) {
    Bytes bytes;
    uint32_t noise = seed;
    for (uint32_t i = 0; i < frames * format.channels; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const int32_t tone = static_cast<int32_t>((i / format.channels) % 200) * 150 - 15000;
        const int32_t value = tone + static_cast<int32_t>(noise >> 20) - 2048;
        if (format.bitsPerSample == 8) {
            bytes.push_back(static_cast<uint8_t>(noise >> 24));  // every byte value, 0 and 255 included
        } else {
            PutU16(bytes, static_cast<uint16_t>(value));
        }
    }
    return bytes;
}

// What a reader of that WAV file takes the samples for: 8-bit samples are
// unsigned around 128, 16-bit ones signed little-endian.
std::vector<int32_t> AsWavReaderSees(const Bytes& bytes, const FlacFormat& format) {
    std::vector<int32_t> samples;
    if (format.bitsPerSample == 8) {
        for (uint8_t b : bytes) samples.push_back(int32_t{b} - 128);
    } else {
        for (size_t at = 0; at + 1 < bytes.size(); at += 2) samples.push_back(static_cast<int16_t>(GetU16(bytes, at)));
    }
    return samples;
}

struct Written {
    bool finished = false;
    bool closed = false;
    FlacFailure failure = FlacFailure::None;
    int error = 0;
};

// Writes bytes as a FLAC file at path the way the export writes its files:
// into a hidden temporary file, in pieces of the sizes given (cycled), then
// published, or discarded when anything failed.
Written WriteFlac(const std::string& path, const FlacFormat& format, const Bytes& bytes,
                  const std::vector<size_t>& pieces, WriteBuffer* buffer) {
    Written written;
    COutputFile output;
    int error = 0;
    if (!output.Create(path, buffer, &error)) {
        written.error = error;
        return written;
    }
    CFlacEncoder encoder;
    bool ok = encoder.Start(output, format);
    for (size_t at = 0, piece = 0; ok && at < bytes.size(); piece = (piece + 1) % pieces.size()) {
        const size_t count = std::min(pieces[piece], bytes.size() - at);
        ok = encoder.WriteBytes(bytes.data() + at, count);
        at += count;
    }
    written.finished = ok && encoder.Finish();
    written.closed = written.finished && output.Close() && output.Publish(path, &error);
    written.failure = encoder.Failure();
    written.error = output.Error() ? output.Error() : error;
    if (!written.closed) output.Discard();
    return written;
}

struct Case {
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    uint32_t frames;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bit"; }

class FlacRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(FlacRoundTrip, DecodesToTheWavSamplesWithStreamInfoWrittenAtTheEnd) {
    const Case c = GetParam();
    const FlacFormat format{c.rate, c.channels, c.bits};
    Bytes bytes = WavSampleBytes(c.frames, format, c.rate + c.channels);
    const std::vector<int32_t> expected = AsWavReaderSees(bytes, format);
    // A last frame cut short, which a reader of the WAV file drops too.
    bytes.resize(bytes.size() + format.channels * (c.bits / 8u) - 1, 0x7F);

    TempDir dir;
    WriteBuffer buffer;
    testing::internal::CaptureStderr();
    // Pieces that end inside frames and samples, as stream blocks of odd lengths do.
    const Written written = WriteFlac(dir.File("sound.flac"), format, bytes, {1, 4095, 3, 70001, 2}, &buffer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(written.closed) << static_cast<int>(written.failure) << " " << written.error;
    buffer.Release();

    const DecodedFlac decoded = ReadFlacFile(dir.File("sound.flac"));
    EXPECT_TRUE(decoded.ok);
    EXPECT_TRUE(decoded.hasMd5);
    EXPECT_EQ(decoded.sampleRate, c.rate);
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.bitsPerSample, c.bits);
    EXPECT_EQ(decoded.totalSamples, c.frames);
    EXPECT_EQ(decoded.samples, expected);
}

// Every rate a movie's sound has, mono and stereo, 8 and 16 bits; the
// soundtrack's format long enough that the file outgrows the output's
// buffer, so that STREAMINFO is rewritten in the file itself.
INSTANTIATE_TEST_SUITE_P(
    Formats, FlacRoundTrip,
    testing::Values(Case{5512, 1, 8, 9000}, Case{5512, 2, 16, 9000}, Case{11025, 2, 8, 9000}, Case{11025, 1, 16, 9000},
                    Case{22050, 1, 8, 9000}, Case{22050, 2, 16, 9000}, Case{44100, 2, 8, 9000},
                    Case{44100, 1, 16, 9000}, Case{44100, 2, 16, 200000}));

TEST(FlacEncoder, SixteenBitSamplesGoInAsTheyAre) {
    const FlacFormat format{44100, 2, 16};
    std::vector<int16_t> samples;
    for (int i = 0; i < 20000; ++i) samples.push_back(static_cast<int16_t>(i % 2 ? -32768 + i : 32767 - i));

    TempDir dir;
    COutputFile output;
    int error = 0;
    ASSERT_TRUE(output.Create(dir.File("mix.flac"), nullptr, &error));
    CFlacEncoder encoder;
    ASSERT_TRUE(encoder.Start(output, format));
    ASSERT_TRUE(encoder.WriteSamples(samples.data(), 3));
    ASSERT_TRUE(encoder.WriteSamples(samples.data() + 6, samples.size() / 2 - 3));
    ASSERT_TRUE(encoder.Finish());
    EXPECT_EQ(encoder.Frames(), samples.size() / 2);
    ASSERT_TRUE(output.Close());
    ASSERT_TRUE(output.Publish(dir.File("mix.flac"), &error));

    const DecodedFlac decoded = ReadFlacFile(dir.File("mix.flac"));
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.samples, std::vector<int32_t>(samples.begin(), samples.end()));
}

TEST(FlacEncoder, RefusesWhatItCannotWrite) {
    TempDir dir;
    COutputFile output;
    int error = 0;
    ASSERT_TRUE(output.Create(dir.File("x.flac"), nullptr, &error));
    for (const FlacFormat format : {FlacFormat{44100, 3, 16}, FlacFormat{44100, 2, 24}, FlacFormat{0, 2, 16}}) {
        CFlacEncoder encoder;
        EXPECT_FALSE(encoder.Start(output, format));
        EXPECT_EQ(encoder.Failure(), FlacFailure::Format);
        EXPECT_FALSE(encoder.WriteBytes(reinterpret_cast<const uint8_t*>("abcd"), 4));
    }
    CFlacEncoder unopened;
    COutputFile none;
    EXPECT_FALSE(unopened.Start(none, FlacFormat{}));
    output.Discard();
    EXPECT_TRUE(dir.List().empty());
}

// A disk that fills in the middle of a sound: written through the output's
// buffer the failure comes when it is written out, straight to the file it
// comes from the library's write of a frame. Either way the encoding fails
// with the system's reason and no file is left, neither under the name nor
// hidden.
class FlacWriteFailure : public testing::TestWithParam<bool> {};

TEST_P(FlacWriteFailure, LeavesNoFile) {
    const FlacFormat format{44100, 2, 16};
    const Bytes bytes = WavSampleBytes(400000, format, 7);  // about 1.5 MiB of FLAC: noise hardly packs
    TempDir dir;
    WriteBuffer buffer;
    Written written;
    {
        FileSizeLimit limit(256 * 1024);
        ASSERT_TRUE(limit.Holds());
        written = WriteFlac(dir.File("sound.flac"), format, bytes, {3675 * 4}, GetParam() ? &buffer : nullptr);
    }
    EXPECT_FALSE(written.closed);
    EXPECT_EQ(written.error, EFBIG);
    if (!written.finished) {
        EXPECT_EQ(written.failure, FlacFailure::Write);
    }
    EXPECT_TRUE(dir.List().empty());
}

INSTANTIATE_TEST_SUITE_P(Buffered, FlacWriteFailure, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Buffered" : "Direct"; });

}  // namespace
