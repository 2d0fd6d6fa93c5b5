// The main window's WAV-to-MP3 commands and its dialogs: the batch over the
// WAV rows of the MP3 list, the merge dialog opened on the shown movie, and
// the Options dialog storing what the user confirms.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include "AppTestSupport.h"
#include "app/OptionsDlg.h"
#include "app/ProgressDlg.h"
#include "app/ProgressProtocol.h"
#include "app/Resource.h"
#include "app/MergeDlg.h"
#include "audio/WavToMp3.h"
#include "platform/Messages.h"

using apptest::ColumnTexts;
using apptest::SelectRows;
using apptest::WriteMovie;
using testsupport::PathExists;

namespace {

class WaveToMp3Test : public apptest::WindowTest {
protected:
    // A converted movie with five WAV rows, shown in the MP3 list.
    void FiveWaveRows() {
        WriteMovie(File("m.swf"), 5);
        ASSERT_TRUE(dlg->AddSwfFile(File("m.swf")));
        SelectRows(dlg->m_swfList, {0});
        dlg->OnCommand(IDC_CONVERT);
        Settle();
        ASSERT_EQ(dlg->m_waveCount, 5);
    }

    bool MenuEnabled(int id) {
        QMenu* popup = dlg->GetPopup(1);
        dlg->UpdatePopup(popup);
        for (QAction* action : popup->actions())
            if (action->data().toInt() == id) return action->isEnabled();
        return false;
    }

    // Runs fn on the modal dialog of type T once it is shown.
    template <typename T, typename Fn>
    static void WhenShown(Fn fn) {
        QTimer::singleShot(0, [fn] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            fn(*dialog);
        });
    }
};

// With one worker and with several: the rows are converted as each is done,
// the failures reported once, in the order of the rows.
TEST_F(WaveToMp3Test, AllRowsConvertedButTheTwoThatFail) {
    for (const int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        dlg->OnCommand(IDC_REMOVE_ALL);
        for (const std::string& name : dir.List()) unlink(File(name).c_str());
        const size_t shownBefore = dialogs.History().size();
        FiveWaveRows();
        testsupport::WriteFile(File("m_002.wav"), {'n', 'o', 't', ' ', 'w', 'a', 'v', 'e'});
        ASSERT_EQ(unlink(File("m_004.wav").c_str()), 0);
        // The report gives the encoder's reasons, in the window's words.
        const std::string notWave = "文件太短，不是 WAV 文件";
        const std::string missing = "无法打开：没有那个文件或目录";
        QStringList texts;
        StepThroughUnits([&texts](CProgressDlg& progress, int) { texts << progress.m_text.text(); });

        EXPECT_TRUE(MenuEnabled(ID_ALL_WAVES_TO_MP3));
        dlg->m_workers = workers;
        dlg->OnCommand(ID_ALL_WAVES_TO_MP3);
        dlg->m_workers = 1;
        StopStepping();

        EXPECT_EQ(texts.first(), QStringLiteral("转换 wave 为 mp3 中 1 共 5..."));
        EXPECT_EQ(texts.size(), 5);
        EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"mp3", "wave", "mp3", "wave", "mp3"}));
        EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1),
                  QStringList({"m_001.mp3", "m_002.wav", "m_003.mp3", "m_004.wav", "m_005.mp3"}));
        EXPECT_EQ(dlg->m_mp3List.GetItemText(0, 7), QString::fromStdString(File("m_001.mp3")));
        EXPECT_EQ(dlg->m_mp3List.GetItemText(0, 4), QStringLiteral("11.0 kHz"));  // the MP3's rate
        EXPECT_EQ(dlg->m_mp3List.GetItemText(0, 3), QStringLiteral("00:00:01"));  // time, type and bits stay
        EXPECT_EQ(dlg->m_waveCount, 2);
        EXPECT_EQ(dir.List(),
                  std::vector<std::string>({"m.swf", "m_001.mp3", "m_002.wav", "m_003.mp3", "m_005.mp3"}));
        const SoundFileInfo& record = dlg->m_items[0]->sounds[0];
        EXPECT_EQ(record.path, File("m_001.mp3"));
        EXPECT_EQ(record.isMp3, 1);
        EXPECT_EQ(record.sampleRate, 11025u);
        EXPECT_EQ(record.sampleCount, 2000u);

        ASSERT_EQ(dialogs.History().size(), shownBefore + 1);
        EXPECT_EQ(dialogs.History().back().text,
                  QString::fromStdString("转换下面 wave 文件为 mp3 时失败。\n\n" + notWave + "\n    " +
                                         File("m_002.wav") + "\n\n" + missing + "\n    " + File("m_004.wav") + "\n"));
        EXPECT_EQ(dialogs.History().back().caption, QStringLiteral("Sonfex"));
        EXPECT_EQ(dialogs.History().back().icon, MessageIcon::Warning);
    }
}

// The user's own m_001.mp3 stands beside the movie; its first sound becomes
// m_001.wav. Converting that row replaces nothing: the row fails with the
// reason, and the WAV file, its row and the user's file stay as they were.
TEST_F(WaveToMp3Test, AFileAtTheMp3NameIsNeverReplaced) {
    const testsupport::Bytes users = {'m', 'i', 'n', 'e'};
    testsupport::WriteFile(File("m_001.mp3"), users);
    FiveWaveRows();
    ASSERT_EQ(dlg->m_mp3List.GetItemText(0, 1), QStringLiteral("m_001.wav"));
    // A link at the name counts as taken too, even one that leads nowhere.
    ASSERT_EQ(symlink("nowhere", File("m_002.mp3").c_str()), 0);

    SelectRows(dlg->m_mp3List, {0, 1, 2});
    dlg->OnCommand(ID_WAVES_TO_MP3);

    EXPECT_EQ(testsupport::ReadFile(File("m_001.mp3")), users);
    EXPECT_TRUE(PathExists(File("m_001.wav")));
    EXPECT_TRUE(PathExists(File("m_002.wav")));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"wave", "wave", "mp3", "wave", "wave"}));
    EXPECT_EQ(dlg->m_items[0]->sounds[0].path, File("m_001.wav"));
    EXPECT_EQ(dlg->m_items[0]->sounds[0].isMp3, 0);
    EXPECT_EQ(dlg->m_waveCount, 4);
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text,
              QString::fromStdString("转换下面 wave 文件为 mp3 时失败。\n\n同名的 mp3 文件已存在，没有替换\n    " +
                                     File("m_001.wav") + "\n    " + File("m_002.wav") + "\n"));
}

TEST_F(WaveToMp3Test, CancelDuringTheSecondFileFinishesItAndStops) {
    FiveWaveRows();
    StepThroughUnits([](CProgressDlg& progress, int unit) {
        if (unit == 2) QTest::mouseClick(&progress.m_cancelButton, Qt::LeftButton);
    });
    dlg->OnCommand(ID_ALL_WAVES_TO_MP3);
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"mp3", "mp3", "wave", "wave", "wave"}));
    EXPECT_EQ(dlg->m_waveCount, 3);
    EXPECT_TRUE(dialogs.History().empty());
}

TEST_F(WaveToMp3Test, WithTheDeleteOptionOffTheWaveFileStaysButItsRowNamesTheMp3) {
    FiveWaveRows();
    dlg->m_options.DelWavAfterCnv = 0;
    SelectRows(dlg->m_mp3List, {1});
    dlg->OnCommand(ID_WAVES_TO_MP3);
    EXPECT_TRUE(PathExists(File("m_002.wav")));
    EXPECT_TRUE(PathExists(File("m_002.mp3")));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1),
              QStringList({"m_001.wav", "m_002.mp3", "m_003.wav", "m_004.wav", "m_005.wav"}));
    EXPECT_EQ(dlg->m_waveCount, 4);
}

TEST_F(WaveToMp3Test, MenuEntriesFollowTheWaveRows) {
    FiveWaveRows();
    SelectRows(dlg->m_mp3List, {0});
    dlg->OnCommand(ID_WAVES_TO_MP3);
    // Only MP3 rows selected: convert is off; a mix converts only the WAV rows.
    SelectRows(dlg->m_mp3List, {0});
    EXPECT_FALSE(MenuEnabled(ID_WAVES_TO_MP3));
    SelectRows(dlg->m_mp3List, {0, 2});
    EXPECT_TRUE(MenuEnabled(ID_WAVES_TO_MP3));
    dlg->OnCommand(ID_WAVES_TO_MP3);
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"mp3", "wave", "mp3", "wave", "wave"}));

    EXPECT_TRUE(MenuEnabled(ID_ALL_WAVES_TO_MP3));
    dlg->OnCommand(ID_ALL_WAVES_TO_MP3);
    EXPECT_EQ(dlg->m_waveCount, 0);
    EXPECT_FALSE(MenuEnabled(ID_ALL_WAVES_TO_MP3));
    EXPECT_FALSE(MenuEnabled(ID_WAVES_TO_MP3));
    EXPECT_TRUE(MenuEnabled(ID_MERGE_MP3_ENTRY));  // files listed: the merge can open, as the button
}

// The merge opens on two MP3 files or more of the shown movie, on a copy of
// its records; with fewer it says there is nothing to merge, and with no
// movie shown it asks for one.
TEST_F(WaveToMp3Test, TheMergeButtonOpensTheDialogOnACopyOfTheShownMovie) {
    dlg->OnCommand(IDC_MERGE_MP3);  // an empty MP3 list, no movie selected
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History().back().text, QStringLiteral("请先在上面的列表中选择一个已转换的影片。"));

    FiveWaveRows();  // WAV rows only: nothing to merge
    // A merge dialog that opened where it must not is closed and counted.
    int opened = 0;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (auto* merge = qobject_cast<CMergeDlg*>(QApplication::activeModalWidget())) {
            ++opened;
            merge->reject();
        }
    });
    closer.start();
    const char* const nothing = "没有可合并的：这个影片有 %1 个 Mp3 文件，合并至少要两个。";
    dlg->OnCommand(IDC_MERGE_MP3);
    EXPECT_EQ(dialogs.History().back().text, QString::fromUtf8(nothing).arg(0));
    EXPECT_EQ(dialogs.History().back().icon, MessageIcon::Information);
    SelectRows(dlg->m_mp3List, {0});
    dlg->OnCommand(ID_WAVES_TO_MP3);  // one MP3 file: still nothing
    dlg->OnCommand(ID_MERGE_MP3_ENTRY);
    EXPECT_EQ(dialogs.History().back().text, QString::fromUtf8(nothing).arg(1));
    closer.stop();
    EXPECT_EQ(opened, 0);

    SelectRows(dlg->m_mp3List, {1});
    dlg->OnCommand(ID_WAVES_TO_MP3);
    bool seen = false;
    WhenShown<CMergeDlg>([&](CMergeDlg& merge) {
        seen = true;
        EXPECT_EQ(merge.records.size(), 5u);
        EXPECT_EQ(merge.m_list.GetItemCount(), 2);
        EXPECT_TRUE(merge.m_mergeButton.isEnabled());
        merge.records[0].path = "changed";  // the dialog's own copy
        merge.reject();
    });
    dlg->OnCommand(IDC_MERGE_MP3);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg->m_items[0]->sounds[0].path, File("m_001.mp3"));

    // A movie that failed: why, rather than nothing.
    WriteMovie(File("f.swf"), 1);
    ASSERT_TRUE(dlg->AddSwfFile(File("f.swf")));
    testsupport::WriteFile(File("f.swf"), {'n', 'o'});
    SelectRows(dlg->m_swfList, {1});
    dlg->OnCommand(IDC_CONVERT);
    Settle();
    ASSERT_FALSE(dlg->m_items[1]->failures.empty());
    dlg->OnCommand(IDC_MERGE_MP3);
    EXPECT_EQ(dialogs.History().back().text,
              "这个影片转换失败，没有可合并的 Mp3 文件：\n\n" + Path("f.swf") + "\n\n不是 SWF 影片");
}

TEST_F(WaveToMp3Test, OptionsAreStoredOnlyOnOk) {
    // First run: both boxes checked.
    WhenShown<COptionsDlg>([](COptionsDlg& options) {
        EXPECT_TRUE(options.m_autoWave2Mp3Check.isChecked());
        EXPECT_TRUE(options.m_delWavAfterCnvCheck.isChecked());
        options.m_autoWave2Mp3Check.setChecked(false);
        QTest::mouseClick(&options.m_cancelButton, Qt::LeftButton);
    });
    dlg->m_options = {1, 1};
    dlg->OnCommand(IDC_OPTIONS);
    EXPECT_EQ(dlg->m_options.AutoWave2Mp3, 1);
    EXPECT_FALSE(QSettings("Quillmark", "Sonfex").contains("Options/AutoWave2Mp3"));

    WhenShown<COptionsDlg>([](COptionsDlg& options) {
        options.m_autoWave2Mp3Check.setChecked(false);
        QTest::mouseClick(&options.m_okButton, Qt::LeftButton);
    });
    dlg->OnCommand(IDC_OPTIONS);
    EXPECT_EQ(dlg->m_options.AutoWave2Mp3, 0);
    EXPECT_EQ(dlg->m_options.DelWavAfterCnv, 1);
    QSettings stored("Quillmark", "Sonfex");
    EXPECT_EQ(stored.value("Options/AutoWave2Mp3").toInt(), 0);
    EXPECT_EQ(stored.value("Options/DelWavAfterCnv").toInt(), 1);

    // The next conversion leaves the sounds as WAV files.
    WriteMovie(File("n.swf"), 1);
    ASSERT_TRUE(dlg->AddSwfFile(File("n.swf")));
    SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_TRUE(PathExists(File("n_001.wav")));
}

}  // namespace
