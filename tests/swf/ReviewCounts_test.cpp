// Sample counts of sounds as real movies store them: stream blocks whose
// length differs from the head's count, and ADPCM data whose bits hold
// exactly the frames the sound declares.

#include <algorithm>
#include <cstdint>

#include "support/ExtractFixture.h"

using namespace testsupport;

namespace extracttest {
namespace {

// A PCM stream counts the head's block count for every block, whatever the
// block's length: authoring tools split a sound into blocks of about the
// head's count (459 or 460 frames at 5512 Hz and 12 fps) and cut the last
// block where the sound ends.
struct PcmStreamCase {
    const char* name;
    bool is16Bit;
    bool isStereo;
    uint16_t blockSampleCount;
    std::vector<uint32_t> blockFrames;  // frames actually stored in each block
};

void PrintTo(const PcmStreamCase& c, std::ostream* os) { *os << c.name; }

class PcmStreamCount : public ExtractTest, public testing::WithParamInterface<PcmStreamCase> {};

TEST_P(PcmStreamCount, EveryBlockCountsTheHeadsCount) {
    const PcmStreamCase& c = GetParam();
    const uint32_t frameBytes = (c.is16Bit ? 2u : 1u) * (c.isStereo ? 2u : 1u);
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate5k, c.is16Bit, c.isStereo),
                                                       c.blockSampleCount));
    Bytes expected;
    for (size_t i = 0; i < c.blockFrames.size(); ++i) {
        const Bytes block = Pattern(c.blockFrames[i] * frameBytes, static_cast<uint8_t>(i));
        Append(expected, block);
        movie.Tag(kTagSoundStreamBlock, block, true);
    }
    ASSERT_TRUE(Extract(movie.End()));
    ASSERT_EQ(swf.Produced().size(), 1u);
    EXPECT_EQ(swf.Produced()[0].sampleCount, c.blockSampleCount * c.blockFrames.size());
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcmStreamCount,
    testing::Values(PcmStreamCase{"AlternatingBlockLengths", true, false, 460, {460, 459, 460, 459}},
                    PcmStreamCase{"ShortLastBlock8BitStereo", false, true, 1470, {1470, 1470, 200}},
                    PcmStreamCase{"BlocksLongerThanTheCount", true, true, 459, {460, 460}}),
    [](const testing::TestParamInfo<PcmStreamCase>& info) { return std::string(info.param.name); });

// Bits of ADPCM data holding `frames` frames, code-size field included.
uint64_t AdpcmBits(uint32_t frames, int channels, bool is16Bit, int codeSize) {
    const uint64_t start = static_cast<uint64_t>(channels) * (is16Bit ? 22 : 14);
    const uint64_t code = static_cast<uint64_t>(channels) * codeSize;
    uint64_t bits = 2;
    for (uint32_t done = 0; done < frames; done += 4096) {
        const uint32_t inPacket = std::min<uint32_t>(frames - done, 4096);
        bits += start + (inPacket - 1) * code;
    }
    return bits;
}

// Data of exactly the bytes those bits take, with the code-size field set.
Bytes AdpcmOfFrames(uint32_t frames, int channels, bool is16Bit, int codeSize, size_t bytesLess = 0) {
    const size_t bytes = static_cast<size_t>((AdpcmBits(frames, channels, is16Bit, codeSize) + 7) / 8) - bytesLess;
    Bytes out = Pattern(bytes, 0x3C);
    out[0] = static_cast<uint8_t>(((codeSize - 2) << 6) | (out[0] & 0x3F));
    return out;
}

struct AdpcmFitCase {
    int codeSize;
    int channels;
    bool is16Bit;
    uint32_t frames;
};

void PrintTo(const AdpcmFitCase& c, std::ostream* os) {
    *os << c.codeSize << "bit/" << c.channels << "ch/" << (c.is16Bit ? 16 : 8) << "/" << c.frames;
}

class AdpcmFit : public ExtractTest, public testing::WithParamInterface<AdpcmFitCase> {
protected:
    uint32_t SampleBytes(uint32_t frames) const {
        return frames * GetParam().channels * (GetParam().is16Bit ? 2 : 1);
    }
};

// Data holding every bit of the declared frames gives all of them, as an
// event sound and as a stream block; one byte less loses the last frame.
TEST_P(AdpcmFit, EveryFrameWhoseBitsArePresentIsDecoded) {
    const AdpcmFitCase& c = GetParam();
    const uint8_t flags = SoundFlags(kFormatAdpcm, kRate22k, c.is16Bit, c.channels == 2);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, flags, c.frames, AdpcmOfFrames(c.frames, c.channels, c.is16Bit, c.codeSize)),
              true);
    movie.Tag(kTagDefineSound,
              DefineSoundBody(2, flags, c.frames, AdpcmOfFrames(c.frames, c.channels, c.is16Bit, c.codeSize, 1)), true);
    if (c.frames <= 65535) {
        movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(flags, static_cast<uint16_t>(c.frames)));
        movie.Tag(kTagSoundStreamBlock, AdpcmOfFrames(c.frames, c.channels, c.is16Bit, c.codeSize), true);
    }
    ASSERT_TRUE(Extract(movie.End()));

    const auto& produced = swf.Produced();
    ASSERT_EQ(produced.size(), c.frames <= 65535 ? 3u : 2u);
    EXPECT_EQ(produced[0].sampleCount, c.frames);
    EXPECT_EQ(WavSamples(ReadFile(produced[0].path)).size(), SampleBytes(c.frames));
    EXPECT_LT(produced[1].sampleCount, c.frames);
    if (c.frames <= 65535) {
        EXPECT_EQ(produced[2].sampleCount, c.frames);
        EXPECT_EQ(WavSamples(ReadFile(produced[2].path)), WavSamples(ReadFile(produced[0].path)));
    }
}

std::vector<AdpcmFitCase> AdpcmFitCases() {
    std::vector<AdpcmFitCase> cases;
    for (int codeSize = 2; codeSize <= 5; ++codeSize) {
        for (int channels = 1; channels <= 2; ++channels) {
            for (bool is16Bit : {true, false}) {
                for (uint32_t frames : {1u, 2u, 4095u, 4096u, 4097u, 8193u}) {
                    cases.push_back({codeSize, channels, is16Bit, frames});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, AdpcmFit, testing::ValuesIn(AdpcmFitCases()),
                         [](const testing::TestParamInfo<AdpcmFitCase>& info) {
                             const AdpcmFitCase& c = info.param;
                             return "Code" + std::to_string(c.codeSize) + "Ch" + std::to_string(c.channels) +
                                    (c.is16Bit ? "Bits16" : "Bits8") + "Frames" + std::to_string(c.frames);
                         });

}  // namespace
}  // namespace extracttest
