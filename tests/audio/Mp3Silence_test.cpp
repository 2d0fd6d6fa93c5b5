// Frames of MP3 silence, decoded by LAME's decoder and by libmpg123, and the
// count of frames that the gaps of a stream take.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "audio/Mp3Silence.h"
#include "support/Mp3Decoders.h"
#include "support/Mp3Encoder.h"

using namespace testsupport;

namespace {

struct Combination {
    MpegVersion version;
    uint32_t sampleRate;
    MpegChannelMode mode;
};

void PrintTo(const Combination& c, std::ostream* os) {
    *os << "MPEG " << (c.version == MpegVersion::Mpeg1 ? "1" : c.version == MpegVersion::Mpeg2 ? "2" : "2.5") << ", "
        << c.sampleRate << " Hz, mode " << static_cast<int>(c.mode);
}

std::vector<Combination> EveryCombination() {
    const std::pair<MpegVersion, std::vector<uint32_t>> versions[] = {
        {MpegVersion::Mpeg1, {32000, 44100, 48000}},
        {MpegVersion::Mpeg2, {16000, 22050, 24000}},
        {MpegVersion::Mpeg25, {8000, 11025, 12000}},
    };
    std::vector<Combination> all;
    for (const auto& [version, rates] : versions) {
        for (uint32_t rate : rates) {
            for (MpegChannelMode mode : {MpegChannelMode::Stereo, MpegChannelMode::JointStereo, MpegChannelMode::DualChannel,
                                        MpegChannelMode::Mono}) {
                all.push_back({version, rate, mode});
            }
        }
    }
    return all;
}

class SilentFrames : public testing::TestWithParam<Combination> {};

TEST_P(SilentFrames, DecodeToZerosOfTheirLengthInEitherDecoder) {
    const Combination c = GetParam();
    const Bytes frame = SilentMp3Frame({c.version, c.sampleRate, c.mode});
    ASSERT_GE(frame.size(), 4u);
    EXPECT_EQ(frame[2] >> 4, 1) << "the lowest bit rate holds the side information at every rate";
    // Enough bytes for LAME's decoder to look for a VBR header before it starts.
    constexpr int kFrames = 20;
    Bytes stream;
    for (int i = 0; i < kFrames; ++i) Append(stream, frame);
    const uint32_t channels = c.mode == MpegChannelMode::Mono ? 1 : 2;
    const uint64_t frameSamples = c.version == MpegVersion::Mpeg1 ? 1152 : 576;
    EXPECT_EQ(Mp3FrameSamples(c.version), frameSamples);

    for (const auto& [name, decode] : {std::pair{"LAME", &DecodeMp3WithLame}, std::pair{"mpg123", &DecodeMp3WithMpg123}}) {
        SCOPED_TRACE(name);
        const DecodedMp3 decoded = decode(stream);
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.sampleRate, c.sampleRate);
        EXPECT_EQ(decoded.channels, channels);
        EXPECT_EQ(decoded.Frames(), kFrames * frameSamples);
        EXPECT_TRUE(std::all_of(decoded.samples.begin(), decoded.samples.end(), [](int16_t s) { return s == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(VersionsRatesModes, SilentFrames, testing::ValuesIn(EveryCombination()));

TEST(SilentFrames, NoneForARateOfAnotherVersion) {
    EXPECT_TRUE(SilentMp3Frame({MpegVersion::Mpeg1, 22050, MpegChannelMode::Mono}).empty());
    EXPECT_TRUE(SilentMp3Frame({MpegVersion::Mpeg2, 44100, MpegChannelMode::Stereo}).empty());
    EXPECT_TRUE(SilentMp3Frame({MpegVersion::Mpeg25, 5512, MpegChannelMode::Mono}).empty());
}

// 44100 Hz at 12 frames per second: 3675 sample frames a movie frame, 3.19
// MP3 frames of 1152; the fifth of a frame left over each time makes a
// fourth frame on the sixth movie frame.
TEST(SilenceOwed, CarriesWhatIsNotAWholeFrame) {
    CSilenceOwed owed(44100, 12 * 256, 1152);
    std::vector<uint64_t> pieces;
    for (int i = 0; i < 6; ++i) pieces.push_back(owed.AddMovieFrames(1));
    EXPECT_EQ(pieces, (std::vector<uint64_t>{3, 3, 3, 3, 3, 4}));
}

struct Owing {
    uint32_t rate;
    uint32_t frameRate256;
    uint32_t piece;
};

class SilenceOwedOverLongRuns : public testing::TestWithParam<Owing> {};

// Over 10,000 movie frames, in gaps of every length from 1 to 9, what has
// been written is always the whole pieces of the exact duration so far:
// no drift.
TEST_P(SilenceOwedOverLongRuns, NeverDrifts) {
    const Owing o = GetParam();
    CSilenceOwed owed(o.rate, o.frameRate256, o.piece);
    uint64_t movieFrames = 0, written = 0;
    for (uint64_t gap = 1; movieFrames < 10000; gap = gap % 9 + 1) {
        written += owed.AddMovieFrames(gap);
        movieFrames += gap;
        // Sample frames so far: movieFrames × rate / (frameRate256 / 256).
        const uint64_t exact = movieFrames * o.rate * 256 / (uint64_t{o.frameRate256} * o.piece);
        ASSERT_EQ(written, exact) << "after " << movieFrames << " movie frames";
    }
    CSilenceOwed atOnce(o.rate, o.frameRate256, o.piece);
    EXPECT_EQ(atOnce.AddMovieFrames(movieFrames), written);
}

// 29.97 fps as a movie stores it (0x1DF8 = 29.96875), 24 fps, 12 fps; MP3
// frames of MPEG 1 and 2, and PCM sample frames.
INSTANTIATE_TEST_SUITE_P(Rates, SilenceOwedOverLongRuns,
                         testing::Values(Owing{44100, 0x1DF8, 1152}, Owing{22050, 24 * 256, 576},
                                         Owing{48000, 0x1DF8, 1152}, Owing{5512, 24 * 256, 1},
                                         Owing{11025, 12 * 256, 1}));

// Where the frame's data begins before the frame itself (main_data_begin).
size_t ReservoirOf(const Bytes& frame) { return frame[4] << 1 | frame[5] >> 7; }

// A gap before a frame that takes data from the frames before it: the
// silence decodes to zeros (once the sound before it has faded out), and
// from the second frame after it on the sound decodes as it did with no
// gap: the frame after the gap still overlaps the silence, but its data is
// whole, so nothing of it reaches the next (without the reservoir's bytes
// it decodes to noise that does).
TEST(Mp3GapFiller, TheFrameAfterAGapFindsItsReservoir) {
    const Bytes mp3 = EncodeMp3Frames(MusicLike(44100 * 2, 1, 44100), 1, 44100, 64);
    const std::vector<Bytes> frames = Layer3Frames(mp3);
    ASSERT_GT(frames.size(), 40u);
    size_t cut = 30;
    while (cut < frames.size() - 4 && ReservoirOf(frames[cut]) < 100) ++cut;
    ASSERT_GE(ReservoirOf(frames[cut]), 100u) << "the encoder used its reservoir";

    Bytes before, after;
    for (size_t i = 0; i < cut; ++i) Append(before, frames[i]);
    for (size_t i = cut; i < frames.size(); ++i) Append(after, frames[i]);
    CMp3GapFiller filler(12 * 256);
    filler.Written({before.data(), before.size()});
    std::vector<uint8_t> silence;
    // 44100 / 12 = 3675 sample frames a movie frame: two take 6 MP3 frames (6912).
    const uint64_t filled = filler.Fill(2, {after.data(), after.size()}, silence);
    EXPECT_EQ(filled, 6u * 1152);
    Bytes gapped = before;
    Append(gapped, silence);
    Append(gapped, after);

    const DecodedMp3 plain = DecodeMp3WithMpg123(mp3);
    const DecodedMp3 decoded = DecodeMp3WithMpg123(gapped);
    ASSERT_TRUE(plain.ok && decoded.ok);
    ASSERT_EQ(decoded.Frames(), plain.Frames() + filled);
    const size_t at = cut * 1152;
    for (size_t i = 0; i < at; ++i) ASSERT_EQ(decoded.samples[i], plain.samples[i]) << i;
    // The first silent frame still overlaps the sound before it.
    for (size_t i = at + 1152; i < at + filled; ++i) ASSERT_EQ(decoded.samples[i], 0) << i;
    for (size_t i = at + 1152; i < plain.Frames(); ++i) ASSERT_EQ(decoded.samples[i + filled], plain.samples[i]) << i;
}

}  // namespace
