// A full disk during the extraction: a sound whose file could not be written
// whole is removed, not listed and reported with the system's reason; the
// other sounds go on as usual. The disk is made full by a file size limit in
// a child process.

#include <functional>

#include "support/ExtractFixture.h"

using namespace testsupport;

namespace extracttest {
namespace {

using WriteFailureTest = ExtractTest;

// A sound whose output (number 001, of the given extension) does not fit a
// 50-byte file, followed by an event sound that fits exactly (44 + 6 bytes).
struct FullDiskCase {
    const char* name;
    const char* extension;
    std::function<void(SwfWriter&)> sound;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ExtractTest, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, SoundIsDroppedReportedAndNumberStaysUsed) {
    SwfWriter movie;
    GetParam().sound(movie);
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(6))).End();
    movie.WriteTo(moviePath);
    const Extraction result = ExtractWithFileSizeLimit(moviePath, false, 50);
    ASSERT_TRUE(result.loaded) << result.refusal;
    EXPECT_EQ(result.produced, std::vector<std::string>{Out(2, ".wav")});
    using Reports = std::vector<std::pair<std::string, Reason>>;
    EXPECT_EQ(result.unwritten, (Reports{{Out(1, GetParam().extension), testsupport::CannotWrite(EFBIG)}}));
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_002.wav"});
    EXPECT_EQ(WavSamples(ReadFile(Out(2, ".wav"))), Pattern(6));
}

const uint8_t kMp3Flags = SoundFlags(kFormatMp3, kRate44k, true, true);

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk,
    testing::Values(
        FullDiskCase{"PcmEventSound", ".wav", [](SwfWriter& m) { m.Tag(kTagDefineSound, Pcm8Sound(Pattern(50))); }},
        FullDiskCase{"AdpcmEventSound", ".wav",
                     [](SwfWriter& m) {
                         m.Tag(kTagDefineSound,
                               DefineSoundBody(1, SoundFlags(kFormatAdpcm, kRate44k, true, false), 20, Pattern(40)));
                     }},
        FullDiskCase{"Mp3EventSound", ".mp3",
                     [](SwfWriter& m) { m.Tag(kTagDefineSound, DefineMp3SoundBody(1, kMp3Flags, 1152, 0, Pattern(80))); }},
        FullDiskCase{"PcmStream", ".wav",
                     [](SwfWriter& m) {
                         m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, false), 5))
                             .Tag(kTagSoundStreamBlock, Pattern(10));
                     }},
        FullDiskCase{"Mp3Stream", ".mp3",
                     [](SwfWriter& m) {
                         m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(kMp3Flags, 1152, true))
                             .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, 0, Pattern(60)));
                     }}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// With files limited to 1000 bytes: the stream's header and first block fit,
// its second block does not; the large event sound's header fits, its data
// does not. Only the small event sound comes through; the two others are
// reported once each.
TEST_F(WriteFailureTest, WritesCutShortByTheDiskDropTheirFiles) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, false), 300))
        .Tag(kTagSoundStreamBlock, Pattern(600, 1))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(2000, 2)))
        .Tag(kTagSoundStreamBlock, Pattern(600, 3))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(100, 4)))
        .Tag(kTagSoundStreamBlock, Pattern(100, 5))
        .End();
    movie.WriteTo(moviePath);
    const Extraction result = ExtractWithFileSizeLimit(moviePath, false, 1000);
    EXPECT_EQ(result.produced, std::vector<std::string>{Out(3, ".wav")});
    using Reports = std::vector<std::pair<std::string, Reason>>;
    EXPECT_EQ(result.unwritten,
              (Reports{{Out(2, ".wav"), testsupport::CannotWrite(EFBIG)}, {Out(1, ".wav"), testsupport::CannotWrite(EFBIG)}}));
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_003.wav"});
    EXPECT_EQ(WavSamples(ReadFile(Out(3, ".wav"))), Pattern(100, 4));
}

}  // namespace
}  // namespace extracttest
