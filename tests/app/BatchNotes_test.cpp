// What the window says after a conversion batch, in Chinese and in English:
// a movie some of whose sounds could not be saved fails, with its reason as
// the tooltip, and lists the sounds that were saved; the notes of a batch
// (failed movies, unsaved sounds, sounds passed over, embedded movies not
// searched) come in one box, in one language, with English plurals right.
#include "AppTestSupport.h"
#include "app/Resource.h"
#include "platform/Language.h"
#include "support/FileSizeLimit.h"

using apptest::ColumnTexts;
using namespace testsupport;

namespace {

const uint8_t kPcm16 = SoundFlags(kFormatRaw, kRate11k, true, false);

Bytes Sound(uint16_t id, uint32_t frames, uint8_t flags = kPcm16) {
    return EncodeTag(kTagDefineSound, DefineSoundBody(id, flags, frames, SinePcm16(frames, 1, 11025)));
}

class BatchNotesTest : public apptest::WindowTest {
protected:
    // A movie of the given tags, added to the list.
    void AddMovie(const std::string& name, std::initializer_list<Bytes> tags) {
        SwfWriter movie;
        movie.Tag(kTagShowFrame, {});
        for (const Bytes& tag : tags) movie.Raw(tag);
        movie.End().WriteTo(File(name));
        ASSERT_TRUE(dlg->AddSwfFile(File(name)));
    }

    // Each kind of note once: a movie that is no movie, a sound too large for
    // the disk (4044 bytes under a limit of 3000), a speech sound, a movie
    // inside a movie, a sound of a format no decoder knows; the converted
    // batch's one box.
    const ScriptedDialogs::Shown& ConvertEveryKind() {
        AddMovie("broken.swf", {Sound(1, 100)});
        WriteFile(File("broken.swf"), {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e', '!', '!', '!', '!', '!'});
        AddMovie("big.swf", {Sound(1, 2000)});
        AddMovie("nelly.swf", {Sound(1, 100), Sound(2, 512, SoundFlags(kFormatNelly, kRate11k, true, false))});
        AddMovie("game.swf", {Sound(1, 100), EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(3, SwfWriter().Raw(Sound(1, 50)).End().Build(false)))});
        AddMovie("odd.swf", {Sound(1, 100), Sound(2, 100, SoundFlags(13, kRate11k, true, false))});
        {
            const FileSizeLimit limit(3000);
            EXPECT_TRUE(limit.Holds());
            dlg->OnCommand(IDC_CONVERT_ALL);
        }
        EXPECT_EQ(dialogs.History().size(), 1u);
        return dialogs.History().back();
    }
};

// A full disk for its second sound: the movie fails, its tooltip says why,
// and the sound that was saved is listed.
TEST_F(BatchNotesTest, AMovieSomeOfWhoseSoundsWereNotSavedFailsAndListsTheRest) {
    AddMovie("m.swf", {Sound(1, 100), Sound(2, 2000)});
    dlg->m_swfList.topLevelItem(0)->setSelected(true);
    {
        const FileSizeLimit limit(3000);
        ASSERT_TRUE(limit.Holds());
        dlg->OnCommand(IDC_CONVERT_ALL);
    }
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList{"失败"});
    EXPECT_EQ(dlg->m_swfList.ToolTip(0, 2), QStringLiteral("无法写入：文件过大"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList{"m_001.wav"});
    ASSERT_EQ(dlg->m_items[0]->sounds.size(), 1u);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"m.swf", "m_001.wav"}));
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("下面的声音没有保存。\n\n无法写入：文件过大\n    ") + Path("m_002.wav") + "\n");
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Warning);

    // Converted again with room, it is a movie of two sounds.
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList{"2 声音"});
    EXPECT_EQ(dlg->m_swfList.ToolTip(0, 2), QString());
}

TEST_F(BatchNotesTest, EveryNoteOfABatchInOneBox) {
    const ScriptedDialogs::Shown& note = ConvertEveryKind();
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"失败", "失败", "1 声音", "1 声音", "1 声音"}));
    EXPECT_EQ(note.text,
              QStringLiteral("下面的影片转换失败。\n\n不是 SWF 影片\n    ") + Path("broken.swf") +
                  "\n\n下面的声音没有保存。\n\n无法写入：文件过大\n    " + Path("big_001.wav") +
                  "\n\n下面的影片含有语音声音（Nellymoser、Speex、G.711），没有提取。\n"
                  "在“选项”中选中“提取语音声音（Nellymoser、Speex、G.711）”，\n再转换一次即可提取。\n\n" +
                  Path("nelly.swf") +
                  "\n\n下面的影片含有内嵌影片，其中的声音没有提取。\n在“选项”中选中“提取内嵌影片中的声音”，\n"
                  "再转换一次即可提取。\n\n" +
                  Path("game.swf") + "\n\n下面的影片含有无法解码的声音格式，这些声音没有提取。\n\n" + Path("odd.swf") + "\n");
    EXPECT_EQ(note.icon, MessageIcon::Warning);
    EXPECT_EQ(note.caption, QStringLiteral("Sonfex"));
}

class EnglishBatchNotesTest : public BatchNotesTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(InstallUiLanguage(UiLanguage::English, QStringLiteral("sonfex")));
        BatchNotesTest::SetUp();
    }
    void TearDown() override {
        BatchNotesTest::TearDown();
        InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex"));
    }
};

// One movie of each kind: every headline in the singular.
TEST_F(EnglishBatchNotesTest, EveryNoteOfABatchInOneBoxInTheSingular) {
    const ScriptedDialogs::Shown& note = ConvertEveryKind();
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"Failed", "Failed", "1 sound", "1 sound", "1 sound"}));
    EXPECT_EQ(dlg->m_swfList.ToolTip(1, 2), QStringLiteral("could not be written: File too large"));
    EXPECT_EQ(note.text,
              QStringLiteral("This movie could not be converted.\n\nnot a SWF movie\n    ") + Path("broken.swf") +
                  "\n\nThis sound was not saved.\n\ncould not be written: File too large\n    " + Path("big_001.wav") +
                  "\n\nThis movie holds speech sounds (Nellymoser, Speex, G.711), which were not extracted.\n"
                  "To extract them, check “Extract speech (Nellymoser, Speex, G.711)”\nunder Options and convert again.\n\n" +
                  Path("nelly.swf") +
                  "\n\nThis movie holds embedded movies, whose sounds were not extracted.\n"
                  "To extract them, check “Extract the sounds of embedded movies”\nunder Options and convert again.\n\n" +
                  Path("game.swf") +
                  "\n\nThis movie holds sounds in formats that cannot be decoded; those sounds were not extracted.\n\n" +
                  Path("odd.swf") + "\n");
}

// Two movies of a kind: the plural.
TEST_F(EnglishBatchNotesTest, TwoMoviesOfAKindInThePlural) {
    const Bytes nelly = Sound(2, 512, SoundFlags(kFormatNelly, kRate11k, true, false));
    const Bytes inside = EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(3, SwfWriter().Raw(Sound(1, 50)).End().Build(false)));
    AddMovie("a.swf", {Sound(1, 100), nelly, inside});
    AddMovie("b.swf", {Sound(1, 100), nelly, inside});
    dlg->OnCommand(IDC_CONVERT_ALL);
    ASSERT_EQ(Notes().size(), 1);
    EXPECT_EQ(Notes()[0], QStringLiteral("These movies hold speech sounds (Nellymoser, Speex, G.711), which were not extracted.\n"
                                         "To extract them, check “Extract speech (Nellymoser, Speex, G.711)”\n"
                                         "under Options and convert again.\n\n") +
                              Path("a.swf") + "\n" + Path("b.swf") +
                              "\n\nThese movies hold embedded movies, whose sounds were not extracted.\n"
                              "To extract them, check “Extract the sounds of embedded movies”\n"
                              "under Options and convert again.\n\n" +
                              Path("a.swf") + "\n" + Path("b.swf") + "\n");
}

// Embedded movies that could not be read: each under its movie, with its
// binary data and why, in English as the command line names them.
TEST_F(EnglishBatchNotesTest, UnreadEmbeddedMoviesWithTheirReasons) {
    Bytes cut = SwfWriter().Raw(Sound(1, 50)).End().Build(false);
    const size_t whole = cut.size();
    cut.resize(whole - 10);
    const Bytes deeper = SwfWriter().Raw(EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(2, cut))).End().Build(false);
    AddMovie("game.swf", {Sound(1, 100), EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(5, deeper)),
                          EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(6, cut))});
    dlg->m_options.ExtractEmbedded = 1;
    dlg->OnCommand(IDC_CONVERT_ALL);
    ASSERT_EQ(Notes().size(), 1);
    const QString shorter = QString("shorter than its header says: the file holds %1 bytes, its header says %2 bytes")
                                .arg(whole - 10)
                                .arg(whole);
    EXPECT_EQ(Notes()[0], QStringLiteral("This movie holds embedded movies that could not be read; their sounds were not "
                                         "extracted.\n\n") +
                              Path("game.swf") + "\n    embedded movie in binary data 5 > 2: " + shorter +
                              "\n    embedded movie in binary data 6: " + shorter + "\n");
}

}  // namespace
