// The size limit of a WAV file, and ADPCM event sounds decoded in pieces.
// A WAV header cannot describe 4 GiB of samples; the tests lower the limit
// (ExtractLimits::wavDataBytes) to reach it with small movies.

#include <functional>

#include "support/ExtractFixture.h"
#include "support/AdpcmEncoder.h"
#include "support/WavWriter.h"
#include "swf/AdpcmDecoder.h"

using namespace testsupport;

namespace extracttest {
namespace {

using LimitTest = ExtractTest;
using Reports = std::vector<std::pair<std::string, Reason>>;
const Reason kCut = ReasonCode::CutAtWavLimit;

TEST(WavLimit, IsTheLargestSizeTheRiffHeaderCanHold) {
    EXPECT_EQ(kMaxWavDataBytes + 36, 0xFFFFFFFFull);
    EXPECT_EQ(ExtractLimits().wavDataBytes, kMaxWavDataBytes);
}

std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<int16_t>((i * 97) % 4000 - 2000));
    return out;
}

struct CutCase {
    const char* name;
    std::function<void(SwfWriter&)> sound;
    uint64_t limit;
    uint64_t bytesKept;    // sample bytes in the file
    uint32_t framesKept;   // the record's count
    bool cut;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class WavCut : public ExtractTest, public testing::WithParamInterface<CutCase> {};

// The file ends at the last whole frame under the limit, its header says so,
// its record counts the frames written, and it is reported as cut.
TEST_P(WavCut, StopsAtTheLastWholeFrame) {
    const CutCase& c = GetParam();
    SwfWriter movie;
    c.sound(movie);
    movie.End();
    limits.wavDataBytes = c.limit;
    ASSERT_TRUE(Extract(movie));
    ASSERT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    const Bytes wav = ReadFile(Out(1, ".wav"));
    EXPECT_EQ(wav.size(), 44 + c.bytesKept);
    EXPECT_EQ(GetU32(wav, 4), 36 + c.bytesKept);
    EXPECT_EQ(GetU32(wav, 40), c.bytesKept);
    EXPECT_EQ(swf.Produced()[0].sampleCount, c.framesKept);
    EXPECT_EQ(Unwritten(), (c.cut ? Reports{{Out(1, ".wav"), kCut}} : Reports{}));
}

const uint8_t kPcm16Stereo = SoundFlags(kFormatRaw, kRate44k, true, true);
const uint8_t kPcm8Mono = SoundFlags(kFormatRaw, kRate11k, false, false);
const uint8_t kAdpcm16Stereo = SoundFlags(kFormatAdpcm, kRate44k, true, true);

INSTANTIATE_TEST_SUITE_P(
    Cases, WavCut,
    testing::Values(
        CutCase{"PcmEventEndsOnAWholeFrame",
                [](SwfWriter& m) { m.Tag(kTagDefineSound, DefineSoundBody(1, kPcm16Stereo, 100, Pattern(400))); },
                203, 200, 50, true},
        CutCase{"PcmEventExactlyAtTheLimitIsWhole",
                [](SwfWriter& m) { m.Tag(kTagDefineSound, DefineSoundBody(1, kPcm16Stereo, 100, Pattern(400))); },
                400, 400, 100, false},
        CutCase{"PcmStreamIgnoresBlocksAfterTheCut",
                [](SwfWriter& m) {
                    m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(kPcm8Mono, 30));
                    for (int i = 0; i < 5; ++i) m.Tag(kTagSoundStreamBlock, Pattern(30, static_cast<uint8_t>(i)));
                },
                100, 100, 100, true},
        CutCase{"AdpcmEventAcrossDecodePieces",
                [](SwfWriter& m) {
                    m.Tag(kTagDefineSound, DefineSoundBody(1, kAdpcm16Stereo, 70000, EncodeAdpcm(Ramp(140000), 2, 3)));
                },
                4 * 65546 + 3, 4 * 65546, 65546, true},
        CutCase{"AdpcmStreamBlocks",
                [](SwfWriter& m) {
                    m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(kAdpcm16Stereo, 1000));
                    for (int i = 0; i < 3; ++i) m.Tag(kTagSoundStreamBlock, EncodeAdpcm(Ramp(2000), 2, 4));
                },
                4 * 2500, 4 * 2500, 2500, true}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// MP3 files have no size field to outgrow.
TEST_F(LimitTest, Mp3OutputsAreNotCut) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, Pattern(300)))
        .End();
    limits.wavDataBytes = 10;
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ReadFile(Out(1, ".mp3")), Pattern(300));
    EXPECT_TRUE(Unwritten().empty());
}

// A cut sound converted to MP3 is reported under its MP3 name.
TEST_F(LimitTest, CutSoundStaysReportedAfterConversion) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate22k, true, false), 4000,
                                                SinePcm16(4000, 1, 22050)))
        .End();
    limits.wavDataBytes = 2000;
    ASSERT_TRUE(Extract(movie, true));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".mp3")});
    EXPECT_EQ(swf.Produced()[0].sampleCount, 1000u);
    EXPECT_EQ(Unwritten(), (Reports{{Out(1, ".mp3"), kCut}}));
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_001.mp3"});
}

// Decoding an event sound a bounded number of packets at a time gives the
// samples of one decode of the whole sound; every packet starts from the
// sample the encoder stored.
TEST_F(LimitTest, AdpcmEventSoundInPiecesEqualsOneWholeDecode) {
    const std::vector<int16_t> pcm = Ramp(2 * 200000);
    const Bytes adpcm = EncodeAdpcm(pcm, 2, 4);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, kAdpcm16Stereo, 200000, adpcm)).End();
    ASSERT_TRUE(Extract(movie));
    const Bytes samples = WavSamples(ReadFile(Out(1, ".wav")));
    ASSERT_EQ(samples.size(), 200000u * 4);

    // The same data decoded in one call.
    CSwfBitReader whole{ByteSpan(adpcm)};
    Bytes expected(samples.size());
    DecodeAdpcm(whole, 200000, true, true, expected.data());
    EXPECT_TRUE(samples == expected);
    for (size_t frame = 0; frame < 200000; frame += 4096) {
        EXPECT_EQ(static_cast<int16_t>(GetU16(samples, frame * 4)), pcm[frame * 2]) << frame;
        EXPECT_EQ(static_cast<int16_t>(GetU16(samples, frame * 4 + 2)), pcm[frame * 2 + 1]) << frame;
    }
}

}  // namespace
}  // namespace extracttest
