// The window and sounds a user can use: the Options dialog's box of names,
// stored on OK, gives the files of the command line with the same options,
// audio files of binary data among them; converting again after a restart
// finds the files of the first conversion and writes no copies (with the
// MP3 option on or off); without the embedded option a movie whose binary
// data holds audio files is named in the note after the batch.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "AppTestSupport.h"
#include "app/OptionsDlg.h"
#include "app/Resource.h"
#include "platform/FileHelpers.h"
#include "support/Mp3Writer.h"

using apptest::ColumnTexts;
using apptest::SelectRows;
using apptest::ClickBox;
using apptest::FilesIn;
using namespace testsupport;

namespace {

const uint8_t kPcm16 = SoundFlags(kFormatRawLE, kRate11k, true, false);

// Two event sounds, the second named by its class, and an MP3 file kept in
// binary data under a linkage name.
void WriteNamedMovie(const std::string& path) {
    SwfWriter movie;
    movie.Version(9)
        .Tag(kTagDefineSound, DefineSoundBody(1, kPcm16, 1200, SinePcm16(1200, 1, 11025, 330.0)))
        .Tag(kTagDefineSound, DefineSoundBody(2, kPcm16, 1500, SinePcm16(1500, 1, 11025, 550.0)))
        .Tag(kTagDefineBinaryData, DefineBinaryDataBody(7, Mp3Frames(4, 3)))
        .Tag(kTagSymbolClass, NamesBody({{2, "game.sounds.Jump"}}))
        .Tag(kTagExportAssets, NamesBody({{7, "music_theme"}}))
        .End()
        .WriteTo(path);
}

using NamedFilesTest = apptest::WindowTest;

TEST_F(NamedFilesTest, TheStoredBoxGivesTheFilesOfTheCommandLine) {
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        ClickBox(options->m_extractEmbeddedCheck);
        ClickBox(options->m_nameByExportCheck);
        QTest::mouseClick(&options->m_okButton, Qt::LeftButton);
    });
    dlg->OnCommand(IDC_OPTIONS);
    Restart();
    EXPECT_EQ(dlg->m_options.NameByExport, 1);
    EXPECT_EQ(dlg->m_options.ExtractEmbedded, 1);

    const std::string window = File("window"), cli = File("cli");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(window)) && QDir().mkpath(QString::fromStdString(cli)));
    WriteNamedMovie(window + "/m.swf");
    WriteNamedMovie(cli + "/m.swf");
    ConvertOne(window + "/m.swf");
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList{"3 声音"});
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"m_001.wav", "m_002_Jump.wav", "m_003_music_theme.mp3"}));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"wave", "wave", "mp3"}));

    QProcess run;
    run.start(QStringLiteral(SONFEX_CLI), {"extract", "--embedded", "--names", QString::fromStdString(cli + "/m.swf")});
    ASSERT_TRUE(run.waitForFinished(-1));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const QStringList names = FilesIn(window);
    EXPECT_EQ(names, QStringList({"m.swf", "m_001.wav", "m_002_Jump.wav", "m_003_music_theme.mp3"}));
    EXPECT_EQ(FilesIn(cli), names);
    for (const QString& name : names) {
        EXPECT_TRUE(ReadFile(window + "/" + name.toStdString()) == ReadFile(cli + "/" + name.toStdString()))
            << name.toStdString();
    }
}

// Converted, the window closed and started again, converted again: the same
// files, no copies, listed as the movie's; with the MP3 option turned off
// in between, the MP3 files are still the sounds' (no WAV beside them); the
// audio file of binary data is found again too.
TEST_F(NamedFilesTest, ConvertingAgainAfterARestartFindsTheFiles) {
    for (const bool mp3Again : {true, false}) {
        SCOPED_TRACE(mp3Again ? "MP3 again" : "MP3 turned off");
        TempDir folder;
        const std::string movie = folder.File("m.swf");
        WriteNamedMovie(movie);
        dlg->m_options.AutoWave2Mp3 = 1;
        dlg->m_options.ExtractEmbedded = 1;
        ConvertOne(movie);
        const QStringList first = FilesIn(folder.Path());
        EXPECT_EQ(first, QStringList({"m.swf", "m_001.mp3", "m_002.mp3", "m_003.mp3"}));
        std::vector<Bytes> bytes;
        for (const QString& name : first) bytes.push_back(ReadFile(folder.File(name.toStdString())));

        Restart();
        dlg->m_options.AutoWave2Mp3 = mp3Again ? 1 : 0;
        dlg->m_options.ExtractEmbedded = 1;
        ConvertOne(movie);
        EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList{"3 声音"});
        EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"m_001.mp3", "m_002.mp3", "m_003.mp3"}));
        EXPECT_EQ(FilesIn(folder.Path()), first);
        for (size_t i = 0; i < bytes.size(); ++i)
            EXPECT_TRUE(ReadFile(folder.File(first[static_cast<int>(i)].toStdString())) == bytes[i]);
        EXPECT_TRUE(Notes().isEmpty()) << Notes().join("|").toStdString();
        Restart();
    }
}

// Without the embedded option the audio file stays in the movie, and the
// note after the batch names the movie with the option that writes it.
TEST_F(NamedFilesTest, AudioFilesLeftInTheMovieAreNoted) {
    WriteNamedMovie(File("m.swf"));
    ConvertOne(File("m.swf"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"m_001.wav", "m_002.wav"}));
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("下面的影片的二进制数据中含有音频文件，没有写入。\n"
                                                  "在“选项”中选中“提取内嵌影片中的声音”，\n"
                                                  "再转换一次即可写入。\n\n") +
                                   Path("m.swf") + "\n"});
}

}  // namespace
