// The note after a conversion batch on the sounds it passed over: the
// movies holding speech sounds with the option that extracts them, and the
// movies holding sounds of formats no decoder knows; and the movies that
// failed, first.
#include "AppTestSupport.h"
#include "app/Resource.h"
#include "platform/FileHelpers.h"

using apptest::ColumnTexts;
using namespace testsupport;

namespace {

class SkippedSoundsNoteTest : public apptest::WindowTest {
protected:
    // A movie of one uncompressed sound, then a sound of the given format.
    void AddMovie(const std::string& name, uint8_t format) {
        Bytes data(640);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 29 + 7);
        SwfWriter()
            .Tag(kTagShowFrame, {})
            .Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate11k, true, false), 100, SinePcm16(100, 1, 11025)))
            .Tag(kTagDefineSound, DefineSoundBody(2, SoundFlags(format, kRate11k, true, false), 1000, data))
            .End()
            .WriteTo(File(name));
        ASSERT_TRUE(dlg->AddSwfFile(File(name)));
    }
};

const QString kSpeechNote = QStringLiteral(
    "下面的影片含有语音声音（Nellymoser、Speex、G.711），没有提取。\n"
    "在“选项”中选中“提取语音声音（Nellymoser、Speex、G.711）”，\n"
    "再转换一次即可提取。\n\n");
const QString kUnknownNote = QStringLiteral("下面的影片含有无法解码的声音格式，这些声音没有提取。\n\n");

TEST_F(SkippedSoundsNoteTest, OneNoteNamesTheMoviesAndTheOption) {
    AddMovie("nelly.swf", kFormatNelly16k);
    AddMovie("plain.swf", kFormatRaw);
    AddMovie("g711.swf", kFormatALaw);
    AddMovie("odd.swf", 13);
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"1 声音", "2 声音", "1 声音", "1 声音"}));
    EXPECT_EQ(Notes(), QStringList{kSpeechNote + Path("nelly.swf") + "\n" + Path("g711.swf") + "\n\n" + kUnknownNote +
                                   Path("odd.swf") + "\n"});
    EXPECT_FALSE(PathExists(File("nelly_002.wav")));

    // With the option on the speech sounds are written; only the unknown format is left to say.
    dlg->m_options.ExtractSpeech = 1;
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"2 声音", "2 声音", "2 声音", "1 声音"}));
    EXPECT_TRUE(PathExists(File("nelly_002.wav")));
    EXPECT_TRUE(PathExists(File("g711_002.wav")));
    ASSERT_EQ(Notes().size(), 2);
    EXPECT_EQ(Notes()[1], kUnknownNote + Path("odd.swf") + "\n");

    // A batch with nothing passed over says nothing.
    dlg->OnCommand(IDC_REMOVE_ALL);
    AddMovie("plain2.swf", kFormatRaw);
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(Notes().size(), 2);
}

// Movies that failed share the note: they come first, with their reasons,
// and the note is then a warning.
TEST_F(SkippedSoundsNoteTest, FailedMoviesComeFirstInTheNote) {
    AddMovie("nelly.swf", kFormatNelly16k);
    AddMovie("broken.swf", kFormatRaw);
    WriteFile(File("broken.swf"), {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    dlg->OnCommand(IDC_CONVERT_ALL);
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("下面的影片转换失败。\n\n不是 SWF 影片\n    ") +
                                             Path("broken.swf") + "\n\n" + kSpeechNote + Path("nelly.swf") + "\n");
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Warning);
}

}  // namespace
