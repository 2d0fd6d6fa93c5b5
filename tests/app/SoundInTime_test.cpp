// The window and sound in time: the Options dialog's FLAC, timeline and
// soundtrack boxes, stored on OK, give the files of the command line with
// the same options; FLAC rows are listed, converted to MP3 and deleted like
// WAV rows; the soundtrack is listed with the movie's sounds, and a movie
// with scripts is named in the note after the batch.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "AppTestSupport.h"
#include "app/OptionsDlg.h"
#include "app/Resource.h"
#include "platform/FileHelpers.h"

using apptest::ColumnTexts;
using apptest::SelectRows;
using apptest::ClickBox;
using apptest::FilesIn;
using namespace testsupport;

namespace {

const uint8_t kPcm16 = SoundFlags(kFormatRawLE, kRate11k, true, false);

// At 12 frames a second: a stream with a frame without a block, an event
// sound started with a fade over two loops, an MP3 sound never started, and
// (when scripted) a script.
void WriteTimedMovie(const std::string& path, bool scripted = false) {
    SwfWriter movie;
    TestSoundInfo fade;
    fade.loopCount = 2;
    fade.envelope = {{0, 32768, 32768}, {2000, 0, 16384}};
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(kPcm16, 919))
        .Tag(kTagSoundStreamBlock, SinePcm16(919, 1, 11025, 330.0))
        .Tag(kTagDefineSound, DefineSoundBody(1, kPcm16, 1500, SinePcm16(1500, 1, 11025, 550.0)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(2, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, Bytes(90, 7)))
        .Tag(kTagStartSound, StartSoundBody(1, fade))
        .Tag(kTagShowFrame, {})
        .Tag(kTagShowFrame, {})
        .Tag(kTagSoundStreamBlock, SinePcm16(919, 1, 11025, 440.0))
        .Tag(kTagShowFrame, {})
        .Tag(kTagShowFrame, {});
    if (scripted) movie.Tag(kTagDoAction, DoActionBody());
    movie.End().WriteTo(path);
}

using SoundInTimeTest = apptest::WindowTest;

TEST_F(SoundInTimeTest, TheStoredOptionsGiveTheFilesOfTheCommandLine) {
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<COptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        ClickBox(options->m_waveAsFlacCheck);
        ClickBox(options->m_streamTimelineCheck);
        ClickBox(options->m_soundtrackCheck);
        QTest::mouseClick(&options->m_okButton, Qt::LeftButton);
    });
    dlg->OnCommand(IDC_OPTIONS);
    Restart();  // the next start takes the stored options
    EXPECT_EQ(dlg->m_options.AutoWave2Mp3, 0);
    EXPECT_EQ(dlg->m_options.WaveAsFlac, 1);
    EXPECT_EQ(dlg->m_options.StreamTimeline, 1);
    EXPECT_EQ(dlg->m_options.Soundtrack, 1);

    const std::string window = File("window"), cli = File("cli");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(window)) && QDir().mkpath(QString::fromStdString(cli)));
    WriteTimedMovie(window + "/m.swf");
    WriteTimedMovie(cli + "/m.swf");
    ConvertOne(window + "/m.swf");
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList{"4 声音"});

    QProcess run;
    run.start(QStringLiteral(SONFEX_CLI), {"extract", "--flac", "--timeline", "--soundtrack", QString::fromStdString(cli + "/m.swf")});
    ASSERT_TRUE(run.waitForFinished(-1));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const QStringList names = QDir(QString::fromStdString(window)).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, QStringList({"m.swf", "m_001.flac", "m_002.flac", "m_003.mp3", "m_soundtrack.flac"}));
    EXPECT_EQ(QDir(QString::fromStdString(cli)).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        EXPECT_TRUE(ReadFile(window + "/" + name.toStdString()) == ReadFile(cli + "/" + name.toStdString()))
            << name.toStdString();
    }
}

// FLAC rows say "flac", count among the rows the WAV-to-MP3 commands take,
// and become MP3 rows like WAV rows (the FLAC file deleted with the option
// on); deleting one removes its file.
TEST_F(SoundInTimeTest, FlacRowsAreListedConvertedAndDeleted) {
    dlg->m_options.WaveAsFlac = 1;
    WriteTimedMovie(File("m.swf"));
    ConvertOne(File("m.swf"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"flac", "mp3", "flac"}));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"m_002.flac", "m_003.mp3", "m_001.flac"}));
    EXPECT_EQ(dlg->m_waveCount, 2);

    SelectRows(dlg->m_mp3List, {0});
    dlg->OnCommand(ID_WAVES_TO_MP3);
    Settle();
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"mp3", "mp3", "flac"}));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"m_002.mp3", "m_003.mp3", "m_001.flac"}));
    EXPECT_TRUE(PathExists(File("m_002.mp3")));
    EXPECT_FALSE(PathExists(File("m_002.flac")));
    EXPECT_EQ(dlg->m_waveCount, 1);

    dialogs.AnswerMessage(IDYES);
    SelectRows(dlg->m_mp3List, {2});
    dlg->OnCommand(ID_DELETE_SOUNDS);
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"m_002.mp3", "m_003.mp3"}));
    EXPECT_FALSE(PathExists(File("m_001.flac")));
    EXPECT_EQ(dlg->m_waveCount, 0);
}

// The soundtrack is one of the movie's files; a movie with a script is
// named in the note after the batch, with what its soundtrack leaves out.
TEST_F(SoundInTimeTest, TheSoundtrackIsListedAndScriptsAreNoted) {
    dlg->m_options.Soundtrack = 1;
    WriteTimedMovie(File("plain.swf"));
    WriteTimedMovie(File("scripted.swf"), true);
    ConvertOne(File("plain.swf"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"plain_002.wav", "plain_003.mp3", "plain_001.wav", "plain_soundtrack.wav"}));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 5).back(), QStringLiteral("立体声"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 4).back(), QStringLiteral("44.1 kHz"));
    EXPECT_TRUE(Notes().isEmpty());
    ConvertOne(File("scripted.swf"));
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("下面的影片含有脚本（ActionScript），导出的原声是不运行脚本时的声音：\n"
                                                  "脚本开始、停止或改变的声音不在其中。\n\n") +
                                   Path("scripted.swf") + "\n"});
}

}  // namespace
