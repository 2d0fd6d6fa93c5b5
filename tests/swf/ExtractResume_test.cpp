// Runs that resume: a sound whose number already holds a file with exactly
// the bytes the run would write (under either extension, with or without a
// name after the number) is that file, listed as existing and not written
// again; a file of other bytes is never replaced and its number is skipped.
// One row a second run, after a first one and what happened in between.

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "support/ExtractFixture.h"
#include "support/Mp3Writer.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

// The main timeline's stream (001, named "Main" by the movie's class), a PCM
// event sound (002, named "coin") and an MP3 event sound (003).
SwfWriter ThreeSounds() {
    const uint8_t pcm16 = SoundFlags(kFormatRaw, kRate22k, true, false);
    SwfWriter movie;
    movie.Version(9)
        .Tag(kTagSoundStreamHead, SoundStreamHeadBody(pcm16, 1000))
        .Tag(kTagSoundStreamBlock, SinePcm16(1000, 1, 22050, 300))
        .Tag(kTagDefineSound, DefineSoundBody(2, pcm16, 3000, SinePcm16(3000, 1, 22050, 600)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(3, SoundFlags(kFormatMp3, kRate44k, true, true), 2304, 0, Mp3Frames(2, 7)))
        .Tag(kTagSoundStreamBlock, SinePcm16(1000, 1, 22050, 310))
        .Tag(kTagExportAssets, NamesBody({{2, "sounds.coin"}}))
        .Tag(kTagSymbolClass, NamesBody({{0, "game.Main"}}))
        .End();
    return movie;
}

struct Rerun {
    const char* name;
    ExtractOptions first;
    std::function<void(const TempDir&)> between;  // after the first run
    ExtractOptions second;
    std::vector<std::string> listed;    // the second run's files, in the order of the list; "+" marks an existing one
    std::vector<std::string> folder;    // what stands afterwards, the movie aside
};

void PrintTo(const Rerun& row, std::ostream* os) { *os << row.name; }

void Nothing(const TempDir&) {}

// The file's bytes with one changed, its size kept.
void OtherBytes(const TempDir& dir, const char* name) {
    Bytes bytes = ReadFile(dir.File(name));
    bytes[bytes.size() / 2] ^= 0xFF;
    ASSERT_EQ(unlink(dir.File(name).c_str()), 0);
    WriteFile(dir.File(name), bytes);
}

class Resume : public ExtractTest, public testing::WithParamInterface<Rerun> {};

TEST_P(Resume, TakesTheFilesItWouldWriteAndNoOthers) {
    const Rerun& row = GetParam();
    ThreeSounds().WriteTo(moviePath);
    options = row.first;
    ASSERT_TRUE(ExtractFile());
    ASSERT_EQ(swf.Produced().size(), 3u);
    row.between(dir);
    std::map<std::string, Bytes> before;
    for (const std::string& name : Outputs()) {
        struct stat info {};
        if (stat(dir.File(name).c_str(), &info) == 0 && info.st_size < (1 << 20)) before[name] = ReadFile(dir.File(name));
    }

    options = row.second;
    ASSERT_TRUE(ExtractFile());
    std::vector<std::string> listed;
    for (const SoundFileInfo& record : swf.Produced())
        listed.push_back((record.existing ? "+" : "") + record.path.substr(dir.Path().size() + 1));
    EXPECT_EQ(listed, row.listed);
    EXPECT_EQ(Outputs(), row.folder);
    EXPECT_TRUE(swf.Result().unwritten.empty());
    // What stood stays as it was.
    for (const auto& [name, bytes] : before) {
        if (PathExists(dir.File(name))) {
            EXPECT_EQ(ReadFile(dir.File(name)), bytes) << name;
        }
    }
}

const ExtractOptions kWav{};
const ExtractOptions kMp3{.toMp3 = true};
const ExtractOptions kNamed{.names = true};
const ExtractOptions kFlac{.flac = true};

INSTANTIATE_TEST_SUITE_P(
    Rows, Resume,
    testing::Values(
        Rerun{"SameFiles", kWav, Nothing, kWav, {"+intro_002.wav", "+intro_003.mp3", "+intro_001.wav"},
              {"intro_001.wav", "intro_002.wav", "intro_003.mp3"}},
        Rerun{"OtherBytesOfTheSameSize", kWav, [](const TempDir& d) { OtherBytes(d, "intro_003.mp3"); }, kWav,
              {"+intro_002.wav", "intro_004.mp3", "+intro_001.wav"},
              {"intro_001.wav", "intro_002.wav", "intro_003.mp3", "intro_004.mp3"}},
        Rerun{"AFileOfAnotherSize", kWav,
              [](const TempDir& d) {
                  ASSERT_EQ(unlink(d.File("intro_003.mp3").c_str()), 0);
                  WriteFile(d.File("intro_003.mp3"), Bytes{'m', 'i', 'n', 'e'});
              },
              kWav, {"+intro_002.wav", "intro_004.mp3", "+intro_001.wav"},
              {"intro_001.wav", "intro_002.wav", "intro_003.mp3", "intro_004.mp3"}},
        // Sizes are compared first: a terabyte that is not read costs nothing.
        Rerun{"ATerabyteOfAnotherSizeIsNotRead", kWav,
              [](const TempDir& d) {
                  ASSERT_EQ(unlink(d.File("intro_002.wav").c_str()), 0);
                  const int fd = open(d.File("intro_002.wav").c_str(), O_WRONLY | O_CREAT, 0644);
                  ASSERT_GE(fd, 0);
                  ASSERT_EQ(ftruncate(fd, off_t{1} << 40), 0);
                  close(fd);
              },
              kWav, {"intro_003.wav", "intro_004.mp3", "+intro_001.wav"},
              {"intro_001.wav", "intro_002.wav", "intro_003.mp3", "intro_003.wav", "intro_004.mp3"}},
        Rerun{"Mp3BothTimes", kMp3, Nothing, kMp3, {"+intro_002.mp3", "+intro_003.mp3", "+intro_001.mp3"},
              {"intro_001.mp3", "intro_002.mp3", "intro_003.mp3"}},
        // The audit's case: the MP3 conversion turned off between the runs.
        Rerun{"Mp3ThenWav", kMp3, Nothing, kWav, {"+intro_002.mp3", "+intro_003.mp3", "+intro_001.mp3"},
              {"intro_001.mp3", "intro_002.mp3", "intro_003.mp3"}},
        // The WAV files found are the sounds', then converted like those written.
        Rerun{"WavThenMp3", kWav, Nothing, kMp3, {"intro_002.mp3", "+intro_003.mp3", "intro_001.mp3"},
              {"intro_001.mp3", "intro_002.mp3", "intro_003.mp3"}},
        // FLAC files are made of WAV files as MP3 files are, and found alike.
        Rerun{"FlacBothTimes", kFlac, Nothing, kFlac, {"+intro_002.flac", "+intro_003.mp3", "+intro_001.flac"},
              {"intro_001.flac", "intro_002.flac", "intro_003.mp3"}},
        Rerun{"WavThenFlac", kWav, Nothing, kFlac, {"intro_002.flac", "+intro_003.mp3", "intro_001.flac"},
              {"intro_001.flac", "intro_002.flac", "intro_003.mp3"}},
        Rerun{"NamedThenNot", kNamed, Nothing, kWav, {"+intro_002_coin.wav", "+intro_003.mp3", "+intro_001_Main.wav"},
              {"intro_001_Main.wav", "intro_002_coin.wav", "intro_003.mp3"}},
        Rerun{"NotNamedThenNamed", kWav, Nothing, kNamed, {"+intro_002.wav", "+intro_003.mp3", "+intro_001.wav"},
              {"intro_001.wav", "intro_002.wav", "intro_003.mp3"}},
        Rerun{"NamedMp3ThenNamedWav", ExtractOptions{.toMp3 = true, .names = true}, Nothing, kNamed,
              {"+intro_002_coin.mp3", "+intro_003.mp3", "+intro_001_Main.mp3"},
              {"intro_001_Main.mp3", "intro_002_coin.mp3", "intro_003.mp3"}},
        // With files named, any name of a number takes it.
        Rerun{"NamedWithAnotherFileAtANumber", kNamed,
              [](const TempDir& d) { WriteFile(d.File("intro_002_other.ogg"), Bytes{'o', 'g', 'g'}); }, kNamed,
              {"+intro_002_coin.wav", "+intro_003.mp3", "+intro_001_Main.wav"},
              {"intro_001_Main.wav", "intro_002_coin.wav", "intro_002_other.ogg", "intro_003.mp3"}}),
    [](const testing::TestParamInfo<Rerun>& info) { return std::string(info.param.name); });

// Numbers taken by files of others, as before: with the conversion a WAV
// output gives up a number whose .mp3 name holds another file (and the
// numbers after it shift by one, as without runs to resume); without it, it
// takes the number beside that file.
TEST_F(ExtractTest, AnotherMp3AtAWavsNumber) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate22k, true, false), 2000,
                                                SinePcm16(2000, 1, 22050)))
        .End();
    movie.WriteTo(moviePath);
    WriteFile(Out(1, ".mp3"), Bytes{'m', 'i', 'n', 'e'});
    options.toMp3 = true;
    ASSERT_TRUE(ExtractFile());
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(2, ".mp3")});
    options.toMp3 = false;
    ASSERT_TRUE(ExtractFile());
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    EXPECT_EQ(ReadFile(Out(1, ".mp3")), (Bytes{'m', 'i', 'n', 'e'}));
}

}  // namespace
}  // namespace extracttest
