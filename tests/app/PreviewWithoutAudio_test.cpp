// Listening where the desktop has no audio output (no sound server answers
// where the session says one is): Space and "试听" say so in a message, and
// the double click still opens the sound with the desktop's player. A test
// program of its own: Qt looks for audio outputs once a process.
#include <cstdlib>
#include <memory>

#include <QTest>

#include "AppTestSupport.h"
#include "app/Resource.h"

namespace {

class PreviewWithoutAudio : public apptest::WindowTest {
protected:
    static void SetUpTestSuite() {
        // A server address where nothing listens (a socket in a folder of
        // the test's own that no server made).
        session = new testsupport::TempDir();
        setenv("PULSE_SERVER", ("unix:" + session->File("no-server")).c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", session->Path().c_str(), 1);
        setenv("HOME", session->Path().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        apptest::WindowTest::SetUp();
        item = std::make_unique<SwfItem>();
        testsupport::WavSpec wav;
        wav.samples = testsupport::SinePcm16(44100, 2, 44100);
        testsupport::WriteFile(File("a.wav"), testsupport::BuildWav(wav));
        SoundFileInfo record;
        record.channels = 2;
        record.bitsPerSample = 16;
        record.sampleRate = 44100;
        record.sampleCount = 44100;
        record.path = File("a.wav");
        item->sounds.push_back(record);
        dlg->AddSoundRow(record, item.get());
        apptest::SelectRows(dlg->m_mp3List, {0});
        dlg->m_mp3List.setFocus();
    }

    static testsupport::TempDir* session;
    std::unique_ptr<SwfItem> item;
};

testsupport::TempDir* PreviewWithoutAudio::session = nullptr;

TEST_F(PreviewWithoutAudio, SpaceAndTheMenuEntrySaySoAndTheDoubleClickStillOpens) {
    const QRect listAtRest = dlg->m_mp3List.geometry();
    QTest::keyClick(&dlg->m_mp3List, Qt::Key_Space);
    dlg->OnCommand(ID_PREVIEW_SOUND);
    ASSERT_EQ(dialogs.History().size(), 2u);
    for (const ScriptedDialogs::Shown& shown : dialogs.History()) {
        EXPECT_EQ(shown.text, QStringLiteral("没有找到音频输出设备，无法在窗口中试听。\n"
                                             "双击这个声音，可以用桌面的播放器打开它。"));
        EXPECT_EQ(shown.caption, QStringLiteral("Sonfex"));
        EXPECT_EQ(shown.icon, MessageIcon::Warning);
    }
    EXPECT_FALSE(dlg->m_preview.IsActive());
    EXPECT_FALSE(dlg->m_preview.isVisible());
    EXPECT_EQ(dlg->m_mp3List.geometry(), listAtRest);

    const QPoint at = dlg->m_mp3List.visualItemRect(dlg->m_mp3List.topLevelItem(0)).center();
    QTest::mouseClick(dlg->m_mp3List.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dlg->m_mp3List.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(shell.Requests().size(), 1u);
    EXPECT_EQ(shell.Requests()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell.Requests()[0].file, File("a.wav"));
}

}  // namespace
