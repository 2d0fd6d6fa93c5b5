// The window and the movies inside movies: the note after a batch names the
// movies whose embedded movies were not searched, with the option that
// searches them; with the option on, the files are those of the command line
// with the same options, and embedded movies that cannot be read are named.
#include <QDir>
#include <QProcess>

#include "AppTestSupport.h"
#include "app/Resource.h"
#include "platform/FileHelpers.h"
#include "swf/MovieLoader.h"

using apptest::ColumnTexts;
using namespace testsupport;

namespace {

const uint8_t kPcm16 = SoundFlags(kFormatRaw, kRate11k, true, false);

Bytes EventSound(uint16_t id, uint32_t frames, double hz) {
    return EncodeTag(kTagDefineSound, DefineSoundBody(id, kPcm16, frames, SinePcm16(frames, 1, 11025, hz)));
}

Bytes BinaryData(uint16_t id, const Bytes& data) { return EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(id, data)); }

// A movie of one sound holding, in binary data 4, a CWS movie of two sounds
// that holds, in binary data 8, an FWS movie of one sound.
void WriteNestedMovie(const std::string& path) {
    const Bytes inner = SwfWriter().Raw(EventSound(1, 1500, 660.0)).End().Build(Compression::None);
    const Bytes middle = SwfWriter()
                             .Raw(EventSound(1, 1800, 550.0))
                             .Raw(BinaryData(8, inner))
                             .Raw(EventSound(2, 1200, 770.0))
                             .End()
                             .Build(Compression::Zlib);
    SwfWriter().Tag(kTagShowFrame, {}).Raw(EventSound(1, 2000, 440.0)).Raw(BinaryData(4, middle)).End().WriteTo(path);
}

// A movie of one sound holding, in binary data 4, a movie whose compressed
// stream is cut short; how far it goes, in bytes of the image it gives, and
// what its header says.
std::pair<int64_t, int64_t> WriteDamagedMovie(const std::string& path) {
    const Bytes whole = SwfWriter().Raw(EventSound(1, 800, 330.0)).End().Build(Compression::Zlib);
    Bytes cut = whole;
    cut.resize(cut.size() - 100);
    SwfWriter().Tag(kTagShowFrame, {}).Raw(EventSound(1, 2000, 440.0)).Raw(BinaryData(4, cut)).End().WriteTo(path);
    const MovieLoad load = LoadMovieBytes(ByteSpan(cut));
    EXPECT_EQ(load.refusal.code, ReasonCode::StreamEndsEarly);
    return {load.refusal.numbers[0], load.refusal.numbers[1]};
}

class EmbeddedMoviesTest : public apptest::WindowTest {};

const QString kEmbeddedNote = QStringLiteral(
    "下面的影片含有内嵌影片，其中的声音没有提取。\n"
    "在“选项”中选中“提取内嵌影片中的声音”，\n"
    "再转换一次即可提取。\n\n");
const QString kUnreadNote = QStringLiteral("下面的影片中有内嵌影片无法读取，其中的声音没有提取。\n\n");

TEST_F(EmbeddedMoviesTest, TheNoteNamesTheMoviesAndTheOption) {
    WriteNestedMovie(File("game.swf"));
    const auto [gave, said] = WriteDamagedMovie(File("damaged.swf"));
    apptest::WriteMovie(File("plain.swf"), 1);
    for (const char* name : {"game.swf", "damaged.swf", "plain.swf"}) ASSERT_TRUE(dlg->AddSwfFile(File(name)));

    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"1 声音", "1 声音", "1 声音"}));
    EXPECT_EQ(Notes(), QStringList{kEmbeddedNote + Path("game.swf") + "\n" + Path("damaged.swf") + "\n"});
    EXPECT_FALSE(PathExists(File("game_002.wav")));

    // With the option on the embedded movies give their sounds; the one that
    // cannot be read is named, with its binary data and why.
    dlg->m_options.ExtractEmbedded = 1;
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"4 声音", "1 声音", "1 声音"}));
    for (const char* name : {"game_002.wav", "game_003.wav", "game_004.wav"}) EXPECT_TRUE(PathExists(File(name))) << name;
    ASSERT_EQ(Notes().size(), 2);
    EXPECT_EQ(Notes()[1], kUnreadNote + Path("damaged.swf") + "\n    二进制数据 4 中的内嵌影片：压缩数据已损坏：只解出 " +
                              QString::number(gave) + " 字节，文件头说有 " + QString::number(said) + " 字节\n");

    // The speech sounds' note and this one come in one box, each with its option.
    dlg->OnCommand(IDC_REMOVE_ALL);
    dlg->m_options.ExtractEmbedded = 0;
    SwfWriter()
        .Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatNelly, kRate11k, true, false), 512, Bytes(256, 7)))
        .Raw(BinaryData(2, SwfWriter().Raw(EventSound(1, 100, 440.0)).End().Build(Compression::Lzma)))
        .End()
        .WriteTo(File("both.swf"));
    ASSERT_TRUE(dlg->AddSwfFile(File("both.swf")));
    dlg->OnCommand(IDC_CONVERT_ALL);
    ASSERT_EQ(Notes().size(), 3);
    EXPECT_TRUE(Notes()[2].startsWith(QStringLiteral("下面的影片含有语音声音")));
    EXPECT_TRUE(Notes()[2].endsWith("\n\n" + kEmbeddedNote + Path("both.swf") + "\n")) << Notes()[2].toStdString();
}

// The window's conversion, MP3 on, gives the files sonfex-cli extract --mp3
// --embedded gives of the same movie: the same names, byte for byte.
TEST_F(EmbeddedMoviesTest, TheFilesAreThoseOfTheCommandLine) {
    const std::string window = File("window"), cli = File("cli");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(window)) && QDir().mkpath(QString::fromStdString(cli)));
    WriteNestedMovie(window + "/game.swf");
    WriteNestedMovie(cli + "/game.swf");
    dlg->m_options.AutoWave2Mp3 = 1;
    dlg->m_options.ExtractEmbedded = 1;
    ASSERT_TRUE(dlg->AddSwfFile(window + "/game.swf"));
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList{"4 声音"});

    QProcess run;
    run.start(QStringLiteral(SONFEX_CLI), {"extract", "--mp3", "--embedded", QString::fromStdString(cli + "/game.swf")});
    ASSERT_TRUE(run.waitForFinished(-1));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const QStringList names = QDir(QString::fromStdString(window)).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, QStringList({"game.swf", "game_001.mp3", "game_002.mp3", "game_003.mp3", "game_004.mp3"}));
    EXPECT_EQ(QDir(QString::fromStdString(cli)).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        EXPECT_TRUE(ReadFile(window + "/" + name.toStdString()) == ReadFile(cli + "/" + name.toStdString()))
            << name.toStdString();
    }
}

}  // namespace
