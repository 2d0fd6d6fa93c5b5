// Files named by export names (the option names): STEM_NNN_NAME.EXT for a
// sound the movie names, STEM_NNN.EXT for one it does not; the name made
// safe for every file system from the movie's text (GBK before version 6,
// UTF-8 from it on).

#include <gtest/gtest.h>

#include "support/ExtractFixture.h"
#include "swf/FileNamePart.h"

using namespace testsupport;

namespace extracttest {
namespace {

struct NameRow {
    const char* name;
    std::string exportName;
    uint8_t version;
    std::string part;
};

void PrintTo(const NameRow& row, std::ostream* os) { *os << row.name; }

class NamePart : public testing::TestWithParam<NameRow> {};

TEST_P(NamePart, IsSafeForEveryFileSystem) {
    const NameRow& row = GetParam();
    EXPECT_EQ(FileNamePartOf(row.exportName, row.version), row.part);
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NamePart,
    testing::Values(
        NameRow{"linkage name", "jump", 9, "jump"},
        NameRow{"class name", "com.google.pacman.SoundPlayer_eatingGhostClass", 9, "SoundPlayer_eatingGhostClass"},
        NameRow{"trailing dots", "sounds.coin..", 8, "coin"},
        NameRow{"a leading dot", ".hidden", 8, "hidden"},
        NameRow{"dots only", "...", 8, ""},
        NameRow{"characters some file systems refuse", "a/b\\c:d*e?f\"g<h>i|j", 9, "a_b_c_d_e_f_g_h_i_j"},
        NameRow{"control characters", "tab\there\x01\x7f", 9, "tab_here__"},
        NameRow{"a C1 control character in UTF-8", "x\xC2\x85y", 9, "x_y"},
        NameRow{"UTF-8 of version 6", "\xE8\xB7\xB3\xE8\xB7\x83", 6, "跳跃"},
        NameRow{"bytes not UTF-8", "a\xFF\xC3(b", 9, "a\xEF\xBF\xBD\xEF\xBF\xBD(b"},
        NameRow{"GBK of version 5", "\xCC\xF8\xD4\xBE.\xC9\xF9\xD2\xF4", 5, "声音"},
        NameRow{"a byte GBK has no character for", "\xC9\xF9\xFF", 5, "声\xEF\xBF\xBD"},
        NameRow{"a character cut at the end", "ab\xC9", 5, "ab\xEF\xBF\xBD"},
        NameRow{"long", Repeat("a", 300), 9, Repeat("a", 100)},
        NameRow{"long, cut between characters", "a" + Repeat("\xE5\xA3\xB0", 50), 9, "a" + Repeat("\xE5\xA3\xB0", 33)},
        NameRow{"long, cut where a character would end past 100 bytes", "ab" + Repeat("\xE5\xA3\xB0", 50), 9,
                "ab" + Repeat("\xE5\xA3\xB0", 32)}),
    [](const testing::TestParamInfo<NameRow>& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

const uint8_t kPcm8 = SoundFlags(kFormatRaw, kRate11k, false, false);

Bytes Names(uint16_t code, const std::vector<std::pair<uint16_t, std::string>>& names) { return EncodeTag(code, NamesBody(names)); }

// A movie of version 9: the main timeline's stream (the movie's class
// names it), an event sound with a linkage name, one named twice (its
// SymbolClass class first), one named before it was defined (no name), one
// with none, and a stream in a named sprite.
SwfWriter NamedMovie() {
    Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(kPcm8, 10));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Pattern(10, 60)));
    Append(sprite, EncodeTag(kTagEnd, {}));
    SwfWriter movie;
    movie.Version(9)
        .Tag(kTagSoundStreamHead, SoundStreamHeadBody(kPcm8, 10))
        .Tag(kTagSoundStreamBlock, Pattern(10, 50))
        .Raw(Names(kTagExportAssets, {{4, "early"}}))
        .Raw(EventSoundTag(1, Pattern(10, 1)))
        .Raw(EventSoundTag(2, Pattern(10, 2)))
        .Raw(EventSoundTag(3, Pattern(10, 3)))
        .Raw(EventSoundTag(4, Pattern(10, 4)))
        .Tag(kTagDefineSprite, DefineSpriteBody(7, 1, sprite))
        .Raw(Names(kTagSymbolClass, {{2, "game.sounds.CoinSound"}, {0, "game.Main"}}))
        .Raw(Names(kTagExportAssets, {{1, "jump"}, {2, "coin"}, {7, "music/loop"}}))
        .End();
    return movie;
}

using NamesTest = ExtractTest;

// Numbers as without names; the name of each named sound after its number;
// the names of scripts unchanged.
TEST_F(NamesTest, NamedSoundsCarryTheirFirstNameAfterTheirNumber) {
    options.names = true;
    ASSERT_TRUE(Extract(NamedMovie()));
    std::vector<std::string> names;
    for (const SoundFileInfo& record : swf.Produced()) names.push_back(record.path.substr(dir.Path().size() + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"intro_002_jump.wav", "intro_003_CoinSound.wav", "intro_004.wav",
                                               "intro_005.wav", "intro_006_music_loop.wav", "intro_001_Main.wav"}));
    EXPECT_EQ(swf.Produced()[1].origin.ExportNames(), (std::vector<std::string>{"game.sounds.CoinSound", "coin"}));
    EXPECT_EQ(WavSamples(ReadFile(dir.File("intro_003_CoinSound.wav"))), Pattern(10, 2));
    EXPECT_EQ(Outputs().size(), 6u);

    // Without the option the same sounds, the same numbers, no names.
    for (const std::string& name : Outputs()) std::remove(dir.File(name).c_str());
    options.names = false;
    ASSERT_TRUE(Extract(NamedMovie()));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(2, ".wav"), Out(3, ".wav"), Out(4, ".wav"), Out(5, ".wav"),
                                                          Out(6, ".wav"), Out(1, ".wav")}));
}

// A long name is cut so that the whole file name stays within 255 bytes,
// whatever the movie's own name; a movie name that leaves no room gives the
// plain name.
TEST_F(NamesTest, LongNamesKeepTheFileNameWithinWhatFileSystemsTake) {
    SwfWriter movie;
    movie.Version(9).Raw(EventSoundTag(1, Pattern(10))).Raw(Names(kTagExportAssets, {{1, std::string(200, 'n')}})).End();
    for (const size_t stem : {5, 140, 240, 246}) {
        SCOPED_TRACE(stem);
        TempDir folder;
        const std::string path = folder.File(std::string(stem, 'm') + ".swf");
        movie.WriteTo(path);
        CSwfFile named;
        ASSERT_TRUE(named.ExtractSounds(path, {.names = true}));
        ASSERT_EQ(named.Produced().size(), 1u);
        const std::string name = named.Produced()[0].path.substr(folder.Path().size() + 1);
        const size_t room = std::min<size_t>(100, 255 - (stem + 5 + 5));
        const std::string expected = std::string(stem, 'm') + "_001" + (stem >= 245 ? "" : "_" + std::string(room, 'n')) + ".wav";
        EXPECT_EQ(name, expected);
        EXPECT_LE(name.size(), 255u);
    }
}

}  // namespace
}  // namespace extracttest
