// WAV files encoded to FLAC: byte for byte the encoding of the same samples
// handed to the FLAC encoder directly, in pieces as a walk hands them over
// (so that the FLAC of a sound is the same whoever makes it); what stands at
// the FLAC name decides as it does for an MP3 (the very FLAC is recognised,
// another file is never replaced); a failure leaves nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/FlacEncoder.h"
#include "audio/WavToFlac.h"
#include "support/Bytes.h"
#include "support/FileSizeLimit.h"
#include "support/FlacReader.h"
#include "support/Reasons.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace {

// Sample bytes that a predictor can follow (a tone) with noise it cannot.
Bytes Samples(size_t bytes, uint32_t seed) {
    Bytes samples(bytes);
    uint32_t noise = seed;
    for (size_t i = 0; i < bytes; ++i) {
        noise = noise * 1664525u + 1013904223u;
        samples[i] = static_cast<uint8_t>((i % 97) * 2 + (noise >> 29));
    }
    return samples;
}

// The FLAC the encoder makes of the bytes of a WAV file's data chunk, handed
// to it in pieces of the sizes given (cycled), ending inside frames.
Bytes EncodedDirectly(const std::string& path, const FlacFormat& format, const Bytes& data) {
    WriteBuffer buffer;
    COutputFile output;
    int error = 0;
    if (!output.Create(path, &buffer, &error)) return {};
    CFlacEncoder encoder;
    bool ok = encoder.Start(output, format);
    const size_t pieces[] = {1, 4095, 3, 70001, 2};
    for (size_t at = 0, piece = 0; ok && at < data.size(); piece = (piece + 1) % std::size(pieces)) {
        const size_t count = std::min(pieces[piece], data.size() - at);
        ok = encoder.WriteBytes(data.data() + at, count);
        at += count;
    }
    if (!ok || !encoder.Finish() || !output.Close() || !output.Publish(path, &error)) return {};
    return ReadFile(path);
}

struct Case {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    uint32_t rate;
    size_t dataBytes;  // one more than whole frames: a frame cut short at the end
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WavToFlac : public testing::TestWithParam<Case> {};

TEST_P(WavToFlac, GivesTheBytesOfTheDirectEncoding) {
    const Case c = GetParam();
    const FlacFormat format{c.rate, c.channels, c.bits};
    const Bytes data = Samples(c.dataBytes, c.rate + c.channels);
    TempDir dir;
    WavSpec spec;
    spec.channels = c.channels;
    spec.bitsPerSample = c.bits;
    spec.sampleRate = c.rate;
    spec.samples = data;
    WriteFile(dir.File("sound.wav"), BuildWav(spec));

    std::atomic<uint64_t> framesRead{0};
    const WavEncoding flac = EncodeOrRecogniseFlac(dir.File("sound.wav"), dir.File("sound.flac"), {}, true, &framesRead);
    ASSERT_EQ(flac.kind, WavEncoding::Kind::Encoded) << ReasonLine(flac.reason);
    EXPECT_EQ(framesRead.load(), flac.frames);  // a progress bar following it ends full
    const size_t frameBytes = size_t{c.channels} * (c.bits / 8u);
    EXPECT_EQ(flac.path, dir.File("sound.flac"));
    EXPECT_EQ(flac.frames, data.size() / frameBytes);
    EXPECT_EQ(flac.sampleRate, c.rate);
    EXPECT_EQ(ReadFile(dir.File("sound.flac")), EncodedDirectly(dir.File("direct.flac"), format, data));
    const DecodedFlac decoded = ReadFlacFile(dir.File("sound.flac"));
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.totalSamples, data.size() / frameBytes);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"direct.flac", "sound.flac", "sound.wav"}));  // the WAV is only read
}

// The formats of a movie's sounds and of the soundtrack, whose FLAC file
// outgrows the output's buffer (its STREAMINFO is then rewritten in the file).
INSTANTIATE_TEST_SUITE_P(Formats, WavToFlac,
                         testing::Values(Case{"Mono8Bit5512", 1, 8, 5512, 9001}, Case{"Stereo8Bit22050", 2, 8, 22050, 9001},
                                         Case{"Mono16Bit11025", 1, 16, 11025, 20001},
                                         Case{"Stereo16Bit44100Long", 2, 16, 44100, 1600001}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The same WAV file gives the same FLAC: at the name, or among the files
// given, it is recognised and nothing is written; another file there is
// never replaced.
TEST(EncodeOrRecogniseFlac, TheSameWavGivesTheSameFlac) {
    TempDir dir;
    WavSpec spec;
    spec.samples = SinePcm16(30000, 2, 44100);
    WriteFile(dir.File("a.wav"), BuildWav(spec));
    spec.samples = SinePcm16(30000, 2, 44100, 880);
    WriteFile(dir.File("other.wav"), BuildWav(spec));

    WavEncoding flac = EncodeOrRecogniseFlac(dir.File("a.wav"), dir.File("a.flac"), {}, true);
    ASSERT_EQ(flac.kind, WavEncoding::Kind::Encoded);
    const Bytes first = ReadFile(dir.File("a.flac"));
    flac = EncodeOrRecogniseFlac(dir.File("a.wav"), dir.File("a.flac"), {}, true);
    EXPECT_EQ(flac.kind, WavEncoding::Kind::Recognised);
    EXPECT_EQ(flac.path, dir.File("a.flac"));
    EXPECT_EQ(flac.frames, 30000u);
    ASSERT_EQ(rename(dir.File("a.flac").c_str(), dir.File("kept.flac").c_str()), 0);
    flac = EncodeOrRecogniseFlac(dir.File("a.wav"), dir.File("free.flac"), {dir.File("missing.flac"), dir.File("kept.flac")},
                                 false);
    EXPECT_EQ(flac.kind, WavEncoding::Kind::Recognised);
    EXPECT_EQ(flac.path, dir.File("kept.flac"));

    // Another file at the name, or none of those given: nothing written.
    flac = EncodeOrRecogniseFlac(dir.File("other.wav"), dir.File("kept.flac"), {}, true);
    EXPECT_EQ(flac.kind, WavEncoding::Kind::Taken);
    EXPECT_EQ(flac.reason, Reason(ReasonCode::FlacNameTaken));
    EXPECT_TRUE(flac.path.empty());
    flac = EncodeOrRecogniseFlac(dir.File("other.wav"), dir.File("free.flac"), {dir.File("kept.flac")}, false);
    EXPECT_EQ(flac.kind, WavEncoding::Kind::Taken);
    EXPECT_EQ(ReadFile(dir.File("kept.flac")), first);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.wav", "kept.flac", "other.wav"}));
}

// What cannot be encoded fails with its reason, and leaves nothing: not even
// a hidden file.
TEST(EncodeOrRecogniseFlac, FailuresLeaveNothing) {
    TempDir dir;
    WavSpec wide;
    wide.bitsPerSample = 24;
    wide.samples = Bytes(600, 0x11);
    WriteFile(dir.File("wide.wav"), BuildWav(wide));
    WriteFile(dir.File("text.wav"), Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    WavSpec noise;
    noise.samples = Samples(400000, 3);
    WriteFile(dir.File("noise.wav"), BuildWav(noise));
    const std::vector<std::string> inputs = dir.List();

    const struct {
        const char* wav;
        Reason reason;
        size_t fileSizeLimit;
    } rows[] = {
        {"wide.wav", Reason::Numbers(ReasonCode::FlacRefusesFormat, 44100, 2, 24), 0},
        {"text.wav", ReasonCode::NotAWavFile, 0},
        {"missing.wav", Reason::System(ReasonCode::CannotOpen, ENOENT), 0},
        {"noise.wav", Reason::System(ReasonCode::CannotWrite, EFBIG), 64 * 1024},  // a full disk
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wav);
        WavEncoding flac;
        {
            const FileSizeLimit limit(row.fileSizeLimit != 0 ? row.fileSizeLimit : size_t{1} << 40);
            ASSERT_TRUE(limit.Holds());
            flac = EncodeOrRecogniseFlac(dir.File(row.wav), dir.File("out.flac"), {}, true);
        }
        EXPECT_EQ(flac.kind, WavEncoding::Kind::Failed);
        EXPECT_EQ(flac.reason, row.reason) << ReasonLine(flac.reason);
        EXPECT_TRUE(flac.path.empty());
        EXPECT_EQ(dir.List(), inputs);
    }
}

}  // namespace
