// Streams kept in time with their frames: each frame between a stream's
// first block and its last that holds none adds a frame's worth of silence
// in the stream's own format. The silence lengths are worked out here from
// the frame rate and the file's rate (floor of the gaps so far times the
// samples a frame lasts), and the blocks' samples from the file the same
// stream gives without the option.

#include <algorithm>

#include "audio/Mp3Frames.h"
#include "support/ExtractFixture.h"
#include "support/AdpcmEncoder.h"
#include "support/Mp3Decoders.h"
#include "support/Mp3Encoder.h"
#include "support/SpeechCodecs.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

Bytes Show() { return EncodeTag(kTagShowFrame, {}); }

// Silence owed after gapFrames frames without a block in all, at rate
// sample frames a second and frameRate256 / 256 frames a second, in pieces
// of piece sample frames.
uint64_t OwedAfter(uint64_t gapFrames, uint64_t rate, uint64_t frameRate256, uint64_t piece = 1) {
    return gapFrames * rate * 256 / (frameRate256 * piece);
}

struct Format {
    const char* name;
    uint8_t flags;
    uint16_t blockSampleCount;
    uint32_t fileRate;    // the rate the WAV file declares
    uint32_t frameBytes;  // of the WAV file
    uint8_t silence;      // the byte silence is made of
    // The body of block i.
    Bytes (*block)(int i);
    bool speech = false;
};

std::vector<int16_t> Tone(uint32_t frames, int channels, int seed) {
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < frames * channels; ++i) samples.push_back(static_cast<int16_t>((i * 37 + seed * 1000) % 20000 - 10000));
    return samples;
}

const Format kFormats[] = {
    {"PCM, 8-bit mono at 5.5 kHz (5512 Hz in the file)", SoundFlags(kFormatRaw, kRate5k, false, false), 460, 5512, 1, 0x80,
     [](int i) { return Pattern(460, static_cast<uint8_t>(i + 1)); }},
    {"PCM, 16-bit stereo at 44.1 kHz", SoundFlags(kFormatRawLE, kRate44k, true, true), 3675, 44100, 4, 0,
     [](int i) { return Pattern(3675 * 4, static_cast<uint8_t>(i + 1)); }},
    {"ADPCM, 16-bit mono at 22 kHz", SoundFlags(kFormatAdpcm, kRate22k, true, false), 1837, 22050, 2, 0,
     [](int i) { return EncodeAdpcm(Tone(1837, 1, i), 1, 4); }},
    {"ADPCM, 8-bit stereo at 11 kHz (unsigned samples)", SoundFlags(kFormatAdpcm, kRate11k, false, true), 918, 11025, 2, 0x80,
     [](int i) {
         AdpcmPacket packet{{100 + i, 150}, {10, 20}, std::vector<uint32_t>(917 * 2, 3)};
         return RawAdpcm(3, {packet}, false);
     }},
    {"G.711 mu-law, decoded to 16-bit mono at 11 kHz", SoundFlags(kFormatMuLaw, kRate11k, true, false), 918, 11025, 2, 0,
     [](int i) { return Joined(EncodeSpeech(SpeechKind::MuLaw, 11025, 1, SpeechTone(918, 1, 11025, 300.0 + 100 * i))); },
     true},
};

void PrintTo(const Format& format, std::ostream* os) { *os << format.name; }

class TimelineTest : public ExtractTest, public testing::WithParamInterface<Format> {};

// Blocks in frames 0, 1, 4, 5 and 9 at 12 frames a second: silence of two
// frames before the third block, of three before the fifth, and nothing
// before the first or after the last.
TEST_P(TimelineTest, GapsAreFilledWithSilenceOfTheirLength) {
    const Format& format = GetParam();
    options.speech = format.speech;
    const std::vector<uint32_t> blockFrames = {0, 1, 4, 5, 9};
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(format.flags, format.blockSampleCount));
    for (uint32_t frame = 0, i = 0; frame <= 10; ++frame) {
        if (i < blockFrames.size() && blockFrames[i] == frame) movie.Tag(kTagSoundStreamBlock, format.block(static_cast<int>(i++)));
        movie.Raw(Show());
    }
    movie.End();

    ASSERT_TRUE(Extract(movie));
    ASSERT_EQ(swf.Produced().size(), 1u);
    const Bytes plain = WavSamples(ReadFile(Out(1, ".wav")));
    const uint32_t plainFrames = swf.Produced()[0].sampleCount;
    ASSERT_EQ(plain.size(), size_t{plainFrames} * format.frameBytes);
    const size_t blockBytes = plain.size() / blockFrames.size();

    options.timeline = true;
    ASSERT_TRUE(Extract(movie));
    ASSERT_EQ(swf.Produced().size(), 1u);
    const uint64_t first = OwedAfter(2, format.fileRate, 12 * 256);
    const uint64_t second = OwedAfter(5, format.fileRate, 12 * 256) - first;
    Bytes expected;
    for (size_t i = 0; i < blockFrames.size(); ++i) {
        if (i == 2) expected.insert(expected.end(), first * format.frameBytes, format.silence);
        if (i == 4) expected.insert(expected.end(), second * format.frameBytes, format.silence);
        expected.insert(expected.end(), plain.begin() + static_cast<long>(i * blockBytes),
                        plain.begin() + static_cast<long>((i + 1) * blockBytes));
    }
    const Bytes timed = WavSamples(ReadFile(swf.Produced()[0].path));
    EXPECT_EQ(timed.size(), expected.size());
    EXPECT_TRUE(timed == expected);
    EXPECT_EQ(swf.Produced()[0].sampleCount, plainFrames + first + second);
    EXPECT_EQ(swf.Produced()[0].sampleRate, format.fileRate);
}

INSTANTIATE_TEST_SUITE_P(Formats, TimelineTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return "F" + std::to_string(info.index); });

// 10,000 frames at 29.97 frames a second as a movie stores it (29 + 248/256),
// every third without a block: each gap's silence is what the gaps so far
// owe, to the sample, however long the stream runs.
TEST_F(ExtractTest, TheSilenceNeverDrifts) {
    options.timeline = true;
    SwfWriter movie;
    movie.FrameRate(248, 29).Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate5k, false, false), 4));
    for (int frame = 0; frame < 10000; ++frame) {
        if (frame % 3 != 2) movie.Tag(kTagSoundStreamBlock, Bytes(4, 0x10));
        movie.Raw(Show());
    }
    ASSERT_TRUE(Extract(movie.End()));
    const Bytes samples = WavSamples(ReadFile(Out(1, ".wav")));
    // Runs of 0x80: the silence of each gap.
    std::vector<size_t> runs;
    for (size_t i = 0; i < samples.size();) {
        if (samples[i] == 0x10) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < samples.size() && samples[end] == 0x80) ++end;
        runs.push_back(end - i);
        i = end;
    }
    const uint64_t gaps = 3333;  // frames 2, 5, ..., 9998; the last block is in frame 9997... 9999
    ASSERT_EQ(runs.size(), gaps);
    for (uint64_t g = 0; g < gaps; ++g) {
        ASSERT_EQ(runs[g], OwedAfter(g + 1, 5512, 7672) - OwedAfter(g, 5512, 7672)) << "gap " << g;
    }
    EXPECT_EQ(swf.Produced()[0].sampleCount, 6667 * 4 + OwedAfter(gaps, 5512, 7672));
}

// An MP3 stream of 22.05 kHz mono (MPEG 2, 576 sample frames a frame) at 12
// frames a second, a frame of it in every other movie frame for 10,000
// frames: the gaps take frames of silence of the same version, rate and
// channels, as many as the gaps so far owe (1837.5 sample frames each), and
// decode to zeros; the file's sample count grows by them.
TEST_F(ExtractTest, Mp3GapsTakeSilentFramesOfTheStreamsFormat) {
    options.timeline = true;
    const std::vector<Bytes> frames = Layer3Frames(EncodeMp3Frames(MusicLike(22050, 1, 22050), 1, 22050, 32));
    ASSERT_GT(frames.size(), 20u);
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatMp3, kRate22k, true, false), 576, true, 0));
    size_t real = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        if (frame % 2 == 0) movie.Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(576, 0, frames[real++ % frames.size()]));
        movie.Raw(Show());
    }
    ASSERT_TRUE(Extract(movie.End()));
    const Bytes file = ReadFile(Out(1, ".mp3"));
    const MpegFrameRun run = ReadMpegFrameRun({file.data(), file.size()}, 0);
    EXPECT_EQ(run.end, file.size());
    const uint64_t silent = OwedAfter(4999, 22050, 12 * 256, 576);
    EXPECT_EQ(run.frames, real + silent);
    EXPECT_EQ(swf.Produced()[0].sampleCount, (real + silent) * 576);

    // Every frame of the file is of the stream's own format.
    for (size_t at = 0; at < file.size();) {
        const std::optional<MpegFrameHeader> header = ParseMpegFrameHeader({file.data() + at, file.size() - at});
        ASSERT_TRUE(header);
        ASSERT_EQ(header->version, MpegVersion::Mpeg2);
        ASSERT_EQ(header->sampleRate, 22050u);
        ASSERT_EQ(header->Channels(), 1);
        at += header->frameSize;
    }
    const DecodedMp3 decoded = DecodeMp3WithMpg123(file);
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.Frames(), (real + silent) * 576);
}

// Without the option nothing changes: the blocks back to back, as always.
TEST_F(ExtractTest, WithoutTheOptionGapsStayOut) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate5k, false, false), 4))
        .Tag(kTagSoundStreamBlock, Pattern(4, 1))
        .Raw(Show())
        .Raw(Show())
        .Tag(kTagSoundStreamBlock, Pattern(4, 9))
        .End();
    ASSERT_TRUE(Extract(movie));
    Bytes expected = Pattern(4, 1);
    Append(expected, Pattern(4, 9));
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), expected);
    EXPECT_EQ(swf.Produced()[0].sampleCount, 8u);
}

}  // namespace
}  // namespace extracttest
