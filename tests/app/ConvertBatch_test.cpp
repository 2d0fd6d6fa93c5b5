// Converting movies from the main window: the batch, its progress window and
// Cancel, the statuses, the files on disk and the MP3 list afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <QTest>
#include <QTimer>
#include <QWindow>

#include "AppTestSupport.h"
#include "app/ProgressDlg.h"
#include "app/ProgressProtocol.h"
#include "app/Resource.h"
#include "support/FileSizeLimit.h"
#include "platform/Messages.h"

using apptest::ColumnTexts;
using apptest::WriteMovie;
using testsupport::FileSizeLimit;
using testsupport::PathExists;

namespace {

class ConvertBatchTest : public apptest::WindowTest {
protected:
    // Movies named movieN.swf with the given numbers of sounds, added in order.
    void AddMovies(const std::vector<int>& sounds) {
        for (size_t i = 0; i < sounds.size(); ++i) {
            const std::string path = File("movie" + std::to_string(i + 1) + ".swf");
            WriteMovie(path, sounds[i]);
            ASSERT_TRUE(dlg->AddSwfFile(path));
        }
    }

    void Rewrite(int movie, int sounds) { WriteMovie(File("movie" + std::to_string(movie) + ".swf"), sounds); }

    bool Exists(const std::string& name) const { return PathExists(File(name)); }
};

// Cancel, and any close request on the progress window (which counts as
// Cancel), during the second of five movies: the window says so at once and
// greys its Cancel button, the second movie completes, the rest stay as they were.
TEST_F(ConvertBatchTest, CancelDuringTheSecondMovieLetsItFinishAndLeavesTheRestAsTheyWere) {
    const std::pair<const char*, std::function<void(CProgressDlg&)>> cancels[] = {
        {"the Cancel button",
         [](CProgressDlg& progress) { QTest::mouseClick(&progress.m_cancelButton, Qt::LeftButton); }},
        {"close()", [](CProgressDlg& progress) { progress.close(); }},
        {"the window system's close", [](CProgressDlg& progress) { progress.windowHandle()->close(); }},
    };
    for (const auto& [how, cancel] : cancels) {
        SCOPED_TRACE(how);
        dlg->OnCommand(IDC_REMOVE_ALL);
        for (const std::string& name : dir.List()) std::remove(File(name).c_str());
        AddMovies({1, 1, 1, 1, 1});
        dlg->OnCommand(IDC_CONVERT_ALL);
        ASSERT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList(5, "1 声音"));
        for (int movie = 1; movie <= 5; ++movie) Rewrite(movie, 2);

        QStringList texts;
        bool ownerDisabled = false;
        bool seenAtOnce = false;
        StepThroughUnits([&](CProgressDlg& progress, int unit) {
            texts << progress.m_text.text();
            ownerDisabled = ownerDisabled || !dlg->isEnabled();
            if (unit != 2) return;
            cancel(progress);
            seenAtOnce = progress.m_cancelled == 1 && progress.isVisible() &&
                         progress.m_text.text() == QStringLiteral("正在取消...") &&
                         !progress.m_cancelButton.isEnabled();
        });
        dlg->OnCommand(IDC_CONVERT_ALL);
        StopStepping();
        Settle();

        EXPECT_EQ(texts, QStringList({"转换 Swf 文件中 1 共 5...", "转换 Swf 文件中 2 共 5..."}));
        EXPECT_TRUE(seenAtOnce);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(dlg->isEnabled());
        EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"2 声音", "2 声音", "1 声音", "1 声音", "1 声音"}));
        for (const char* name :
             {"movie1_002.wav", "movie2_002.wav", "movie3_001.wav", "movie4_001.wav", "movie5_001.wav"})
            EXPECT_TRUE(Exists(name)) << name;
        for (const char* name : {"movie3_002.wav", "movie4_002.wav", "movie5_002.wav"})
            EXPECT_FALSE(Exists(name)) << name;
        EXPECT_EQ(dlg->m_items[2]->sounds.size(), 1u);
        EXPECT_EQ(dlg->m_items[1]->sounds.size(), 2u);
        // The progress window is gone (it deletes itself once the batch closes it).
        EXPECT_EQ(dlg->findChild<CProgressDlg*>(), nullptr);
    }
}

// Esc cancels the batch also where the main window, not the progress window,
// has the keyboard (a click on it, the desktop's focus rules): the movie in
// hand completes, the rest keep what they had.
TEST_F(ConvertBatchTest, EscInTheMainWindowCancelsTheBatch) {
    AddMovies({1, 1, 1, 1});
    dlg->OnCommand(IDC_CONVERT_ALL);
    for (int movie = 1; movie <= 4; ++movie) Rewrite(movie, 2);
    bool cancelled = false;
    StepThroughUnits([&](CProgressDlg& progress, int unit) {
        if (unit != 2) return;
        dlg->activateWindow();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        cancelled = progress.m_cancelled == 1;
    });
    dlg->OnCommand(IDC_CONVERT_ALL);
    StopStepping();
    Settle();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"2 声音", "2 声音", "1 声音", "1 声音"}));
    // Afterwards Esc is nothing to the window again.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
}

// A close request on the main window during a batch (the desktop's ×,
// Alt+F4) asks whether to cancel. No: the batch goes on to its end and the
// window stays. Yes: the batch is cancelled, and the window closes once the
// movie in hand is done.
TEST_F(ConvertBatchTest, ClosingTheWindowDuringABatchAsksWhetherToCancel) {
    const QString question = QStringLiteral("Sonfex 正在处理文件。要取消并关闭窗口吗？\n\n正在处理的文件会先处理完。");
    AddMovies({1, 1, 1, 1});
    dialogs.AnswerMessage(IDNO);
    StepThroughUnits([&](CProgressDlg&, int unit) {
        if (unit == 2) dlg->close();
    });
    dlg->OnCommand(IDC_CONVERT_ALL);
    Settle();
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, question);
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Question);
    EXPECT_EQ(dialogs.History()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList(4, "1 声音"));
    EXPECT_TRUE(dlg->isVisible());

    for (int movie = 1; movie <= 4; ++movie) Rewrite(movie, 2);
    dialogs.AnswerMessage(IDYES);
    dlg->OnCommand(IDC_CONVERT_ALL);
    StopStepping();
    Settle();
    ASSERT_EQ(dialogs.History().size(), 2u);
    EXPECT_EQ(dialogs.History()[1].text, question);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"2 声音", "2 声音", "1 声音", "1 声音"}));
    EXPECT_FALSE(dlg->isVisible());
}

// After a cancelled batch the selected movie's sounds are listed, also
// when the batch never got to it.
TEST_F(ConvertBatchTest, AfterACancelTheSelectedMoviesSoundsAreListed) {
    AddMovies({1, 1, 3});
    dlg->OnCommand(IDC_CONVERT_ALL);
    apptest::SelectRows(dlg->m_swfList, {2});
    ASSERT_EQ(dlg->m_mp3List.GetItemCount(), 3);
    StepThroughUnits([&](CProgressDlg& progress, int unit) {
        if (unit == 1) progress.Cancel();
    });
    dlg->OnCommand(IDC_CONVERT_ALL);
    StopStepping();
    Settle();
    EXPECT_EQ(dlg->m_swfList.GetItemText(2, 2), QStringLiteral("3 声音"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"movie3_001.wav", "movie3_002.wav", "movie3_003.wav"}));
    EXPECT_EQ(dlg->m_waveCount, 3);
}

// The window is disabled during a batch, yet every image button and caption
// button looks exactly as it does at rest.
TEST_F(ConvertBatchTest, TheButtonsLookDuringABatchAsAtRest) {
    AddMovies({1, 1});
    const QList<CSkinButton*> buttons = dlg->findChildren<CSkinButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), 12);
    std::map<CSkinButton*, QImage> atRest;
    for (CSkinButton* button : buttons) atRest[button] = button->grab().toImage();
    int looked = 0;
    StepThroughUnits([&](CProgressDlg&, int) {
        ASSERT_FALSE(dlg->isEnabled());
        for (CSkinButton* button : buttons) {
            EXPECT_FALSE(button->isEnabled());
            EXPECT_EQ(button->grab().toImage(), atRest[button]) << button->objectName().toStdString();
        }
        ++looked;
    });
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(looked, 2);
}

TEST_F(ConvertBatchTest, ConvertingAgainLeavesOnlyTheFilesOfTheLastRun) {
    AddMovies({3});
    apptest::SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"movie1_001.wav", "movie1_002.wav", "movie1_003.wav"}));
    EXPECT_EQ(dlg->m_waveCount, 3);

    Rewrite(1, 2);
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_EQ(dir.List(), std::vector<std::string>({"movie1.swf", "movie1_001.wav", "movie1_002.wav"}));
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("2 声音"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"movie1_001.wav", "movie1_002.wav"}));
    EXPECT_EQ(dlg->m_waveCount, 2);
}

// With one worker and with several (the second round converts the same
// movies again, as a user would).
TEST_F(ConvertBatchTest, ConvertAllAfterASortPutsEachStatusOnItsMoviesRow) {
    for (const auto& [name, sounds] : {std::pair{"b.swf", 2}, std::pair{"c.swf", 3}, std::pair{"a.swf", 1}}) {
        WriteMovie(File(name), sounds);
        ASSERT_TRUE(dlg->AddSwfFile(File(name)));
    }
    dlg->m_swfList.SortByColumn(1, false);  // c, b, a
    PumpMessages();
    apptest::SelectRows(dlg->m_swfList, {1});  // b.swf

    for (const int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        dlg->m_workers = workers;
        QStringList order;
        StepThroughUnits([&](CProgressDlg&, int unit) {
            order << QString::fromStdString(dlg->m_items[static_cast<size_t>(unit - 1)]->path);
        });
        dlg->OnCommand(IDC_CONVERT_ALL);

        EXPECT_EQ(ColumnTexts(dlg->m_swfList, 1), QStringList({"c.swf", "b.swf", "a.swf"}));
        EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"3 声音", "2 声音", "1 声音"}));
        // Movies go in the order they were added; the MP3 list shows the selected one.
        EXPECT_EQ(order, QStringList({QString::fromStdString(File("b.swf")), QString::fromStdString(File("c.swf")),
                                      QString::fromStdString(File("a.swf"))}));
        EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"b_001.wav", "b_002.wav"}));
    }
}

// Several workers give the files and names of one, every run: movies whose
// sounds take names of one pattern (the same name but for the extension,
// the same folder reached by another path) go one after the other, in list
// order. Each movie is seen as it starts: by then every earlier movie of its
// pattern shows its status.
TEST_F(ConvertBatchTest, SeveralWorkersGiveTheFilesAndNamesOfOne) {
    ASSERT_EQ(mkdir(File("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", File("link").c_str()), 0);
    struct Movie {
        const char* name;
        int sounds;
        int group;  // movies of one group name their sounds alike
    };
    const Movie movies[] = {{"a.swf", 2, 0},      {"a.SWF", 1, 0},      {"b.swf", 1, 1}, {"real/c.swf", 1, 2},
                            {"link/c.swf", 1, 2}, {"a.movie.swf", 1, 3}, {"a.fla", 1, 0}, {"d.swf", 3, 4}};
    for (const Movie& movie : movies) {
        if (std::string(movie.name) != "link/c.swf") WriteMovie(File(movie.name), movie.sounds);
        ASSERT_TRUE(dlg->AddSwfFile(File(movie.name))) << movie.name;
    }
    dlg->m_workers = 3;
    std::vector<int> seen;
    // The movies go in an order several workers may take them in: the last
    // that may start first.
    StepThroughUnits([&](CProgressDlg&, int unit) {
        const int at = unit - 1;
        seen.push_back(at);
        for (int earlier = 0; earlier < at; ++earlier) {
            if (movies[earlier].group != movies[at].group) continue;
            EXPECT_FALSE(dlg->m_swfList.GetItemText(earlier, 2).isEmpty())
                << movies[at].name << " started before " << movies[earlier].name << " was done";
        }
    }, testsupport::StepwiseRunner::Order::kHighestFirst);
    dlg->OnCommand(IDC_CONVERT_ALL);

    EXPECT_EQ(seen.size(), std::size(movies));
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2),
              QStringList({"2 声音", "1 声音", "1 声音", "1 声音", "1 声音", "1 声音", "1 声音", "3 声音"}));
    EXPECT_EQ(dir.List(), std::vector<std::string>({"a.SWF", "a.fla", "a.movie.swf", "a.movie_001.wav", "a.swf",
                                                    "a_001.wav", "a_002.wav", "a_003.wav", "a_004.wav", "b.swf",
                                                    "b_001.wav", "d.swf", "d_001.wav", "d_002.wav", "d_003.wav",
                                                    "link", "real"}));
    const auto soundsOf = [this](int row) {
        std::vector<std::string> paths;
        for (const SoundFileInfo& record : dlg->m_items[static_cast<size_t>(row)]->sounds) paths.push_back(record.path);
        return paths;
    };
    EXPECT_EQ(soundsOf(0), std::vector<std::string>({File("a_001.wav"), File("a_002.wav")}));
    EXPECT_EQ(soundsOf(1), std::vector<std::string>({File("a_003.wav")}));
    EXPECT_EQ(soundsOf(3), std::vector<std::string>({File("real/c_001.wav")}));
    EXPECT_EQ(soundsOf(4), std::vector<std::string>({File("link/c_002.wav")}));
    EXPECT_EQ(soundsOf(6), std::vector<std::string>({File("a_004.wav")}));
    EXPECT_TRUE(PathExists(File("real/c_002.wav")));
}

// Cancel while the second of six movies starts, with three workers: every
// movie in hand completes, no other starts; the rest keep their status and files.
TEST_F(ConvertBatchTest, CancelStopsEveryWorkerAfterItsMovieInHand) {
    AddMovies({1, 1, 1, 1, 1, 1});
    dlg->OnCommand(IDC_CONVERT_ALL);
    for (int movie = 1; movie <= 6; ++movie) Rewrite(movie, 2);
    dlg->m_workers = 3;
    std::vector<int> seen;
    StepThroughUnits([&](CProgressDlg& progress, int unit) {
        seen.push_back(unit);
        if (unit == 2) QTest::mouseClick(&progress.m_cancelButton, Qt::LeftButton);
    });
    dlg->OnCommand(IDC_CONVERT_ALL);
    StopStepping();
    Settle();

    EXPECT_EQ(seen, std::vector<int>({1, 2}));
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2),
              QStringList({"2 声音", "2 声音", "1 声音", "1 声音", "1 声音", "1 声音"}));
    for (const char* name : {"movie1_002.wav", "movie2_002.wav", "movie3_001.wav", "movie6_001.wav"})
        EXPECT_TRUE(Exists(name)) << name;
    for (const char* name : {"movie3_002.wav", "movie4_002.wav", "movie5_002.wav", "movie6_002.wav"})
        EXPECT_FALSE(Exists(name)) << name;
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_EQ(dlg->findChild<CProgressDlg*>(), nullptr);
}

// Converting again deletes a file of the last conversion only while it is
// still the file this program wrote: one the user has put at its name, or
// changed, stays, and its number stays taken, unless it holds exactly what
// the conversion writes (touched, not changed): it is then the sound's file
// again. Records of WAV files, of the MP3 files the conversion made, and of
// those the WAV-to-MP3 command made.
TEST_F(ConvertBatchTest, ConvertingAgainDeletesOnlyTheFilesItWrote) {
    enum class Mp3 { None, Automatic, Command };
    struct Case {
        const char* name;
        Mp3 mp3;
        std::function<void(const std::string& first)> userAction;  // on the first sound's file
        bool kept;
        bool sameBytes = false;  // kept, and the sound's file again
    };
    const testsupport::Bytes mine = {'m', 'i', 'n', 'e'};
    const auto replace = [&mine](const std::string& path) {
        ASSERT_EQ(unlink(path.c_str()), 0);
        testsupport::WriteFile(path, mine);
    };
    const auto append = [](const std::string& path) {
        testsupport::Bytes bytes = testsupport::ReadFile(path);
        bytes.push_back(0);
        FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    };
    // Rewritten in place to the same size, a second later.
    const auto touchedLater = [](const std::string& path) {
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        timespec times[2] = {info.st_atim, info.st_mtim};
        times[1].tv_sec += 1;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const auto linked = [&mine, this](const std::string& path) {
        testsupport::WriteFile(File("elsewhere"), mine);
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(symlink(File("elsewhere").c_str(), path.c_str()), 0);
    };
    const Case cases[] = {
        {"untouched", Mp3::None, [](const std::string&) {}, false},
        {"replaced", Mp3::None, replace, true},
        {"grown", Mp3::None, append, true},
        {"touched a second later", Mp3::None, touchedLater, true, true},
        {"a link put there", Mp3::None, linked, true},
        {"MP3 untouched", Mp3::Automatic, [](const std::string&) {}, false},
        {"MP3 replaced", Mp3::Automatic, replace, true},
        {"MP3 of the command untouched", Mp3::Command, [](const std::string&) {}, false},
        {"MP3 of the command replaced", Mp3::Command, replace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->OnCommand(IDC_REMOVE_ALL);
        for (const std::string& name : dir.List()) std::remove(File(name).c_str());
        AddMovies({2});
        apptest::SelectRows(dlg->m_swfList, {0});
        dlg->m_options.AutoWave2Mp3 = c.mp3 == Mp3::Automatic ? 1 : 0;
        dlg->OnCommand(IDC_CONVERT);
        if (c.mp3 == Mp3::Command) dlg->OnCommand(ID_ALL_WAVES_TO_MP3);
        const char* extension = c.mp3 == Mp3::None ? ".wav" : ".mp3";
        const std::string first = File(std::string("movie1_001") + extension);
        ASSERT_EQ(dlg->m_items[0]->sounds.size(), 2u);
        ASSERT_EQ(dlg->m_items[0]->sounds[0].path, first);
        c.userAction(first);
        const bool wasLink = c.kept && testsupport::PathExists(File("elsewhere"));
        const testsupport::Bytes before = wasLink ? testsupport::Bytes() : testsupport::ReadFile(first);

        dlg->m_options.AutoWave2Mp3 = c.mp3 == Mp3::None ? 0 : 1;  // the same kind of files again
        dlg->OnCommand(IDC_CONVERT);

        EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("2 声音"));
        std::vector<std::string> expected = {"movie1.swf"};
        for (const int number : c.kept && !c.sameBytes ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 2})
            expected.push_back("movie1_00" + std::to_string(number) + extension);
        if (c.kept && wasLink) {
            expected.push_back("elsewhere");
            EXPECT_EQ(testsupport::ReadFile(File("elsewhere")), mine);
        } else if (c.kept) {
            EXPECT_EQ(testsupport::ReadFile(first), before);  // the user's, left alone
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.List(), expected);
        EXPECT_EQ(dlg->m_items[0]->sounds[0].path == first, !c.kept || c.sameBytes);
        EXPECT_EQ(dlg->m_items[0]->sounds[0].existing, c.sameBytes);
        std::remove(File("elsewhere").c_str());
    }
}

TEST_F(ConvertBatchTest, AMovieReplacedByANonMovieLosesItsOldFilesAndFails) {
    AddMovies({2});
    apptest::SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    ASSERT_EQ(dlg->m_mp3List.GetItemCount(), 2);

    testsupport::WriteFile(File("movie1.swf"), {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("失败"));
    EXPECT_EQ(dir.List(), std::vector<std::string>({"movie1.swf"}));
    EXPECT_EQ(dlg->m_mp3List.GetItemCount(), 0);
    EXPECT_TRUE(dlg->m_items[0]->sounds.empty());
}

// A movie that fails says why: its status cell's tooltip gives the reason,
// and the note after the batch names each failed movie under its reason. A
// movie converted again with success loses its reason.
TEST_F(ConvertBatchTest, FailedMoviesCarryTheirReasons) {
    AddMovies({1, 1, 1, 1});
    testsupport::WriteFile(File("movie1.swf"), {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    testsupport::WriteFile(File("movie3.swf"), {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    // An uncompressed movie cut short: its header says more than the file holds.
    testsupport::Bytes cut = testsupport::ReadFile(File("movie4.swf"));
    const size_t whole = cut.size();
    cut.resize(whole - 10);
    testsupport::WriteFile(File("movie4.swf"), cut);
    dlg->OnCommand(IDC_CONVERT_ALL);

    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"失败", "1 声音", "失败", "失败"}));
    const std::string shorter = "比文件头所说的短：文件有 " + std::to_string(whole - 10) + " 字节，文件头说有 " +
                                std::to_string(whole) + " 字节";
    const QStringList tips = {dlg->m_swfList.ToolTip(0, 2), dlg->m_swfList.ToolTip(1, 2), dlg->m_swfList.ToolTip(2, 2),
                              dlg->m_swfList.ToolTip(3, 2)};
    EXPECT_EQ(tips, QStringList({"不是 SWF 影片", "", "不是 SWF 影片", QString::fromStdString(shorter)}));
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text,
              QString::fromStdString("下面的影片转换失败。\n\n不是 SWF 影片\n    " + File("movie1.swf") + "\n    " +
                                     File("movie3.swf") + "\n\n" + shorter + "\n    " + File("movie4.swf") + "\n"));
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("Sonfex"));

    Rewrite(1, 2);
    apptest::SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("2 声音"));
    EXPECT_EQ(dlg->m_swfList.ToolTip(0, 2), QString());
    EXPECT_EQ(dialogs.History().size(), 1u);  // nothing failed, nothing to say
}

TEST_F(ConvertBatchTest, NothingToConvertDoesNothing) {
    dlg->OnCommand(IDC_CONVERT_ALL);
    AddMovies({1});
    dlg->m_swfList.clearSelection();
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_EQ(dlg->findChild<CProgressDlg*>(), nullptr);
    EXPECT_EQ(dir.List(), std::vector<std::string>({"movie1.swf"}));
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QString());
}

TEST_F(ConvertBatchTest, WithTheOptionOnTheSoundsBecomeMp3Files) {
    AddMovies({1});
    dlg->m_options.AutoWave2Mp3 = 1;
    apptest::SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_EQ(dir.List(), std::vector<std::string>({"movie1.swf", "movie1_001.mp3"}));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"mp3"}));
    EXPECT_EQ(dlg->m_waveCount, 0);
}

// "转换" of one movie of many sounds, MP3 on: the bar moves as its sounds are
// encoded, each a part of the movie the batch hands out, and never looks
// done before the movie is; the text stays that of the one movie.
TEST_F(ConvertBatchTest, TheBarOfOneMovieMovesWithItsSounds) {
    AddMovies({12});
    dlg->m_options.AutoWave2Mp3 = 1;
    dlg->m_workers = 4;
    apptest::SelectRows(dlg->m_swfList, {0});
    std::vector<int> positions;
    int maximum = 0;
    QStringList texts;
    stepwise.AtPart([&](size_t unit, size_t) {
        EXPECT_EQ(unit, 0u);
        CProgressDlg* progress = apptest::ShownProgress(*dlg);
        ASSERT_NE(progress, nullptr);
        positions.push_back(progress->m_progress.GetPos());
        maximum = progress->m_progress.maximum();
        texts << progress->m_text.text();
    });
    SetBatchRunner(&stepwise);
    dlg->OnCommand(IDC_CONVERT);
    StopStepping();

    ASSERT_EQ(positions.size(), 12u);
    EXPECT_GT(positions.front(), 0);  // the walk of the movie is done
    EXPECT_LT(positions.back(), maximum);
    for (size_t k = 1; k < positions.size(); ++k) EXPECT_GT(positions[k], positions[k - 1]) << k;
    EXPECT_EQ(texts, QStringList(12, QStringLiteral("转换 Swf 文件中 1 共 1...")));
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("12 声音"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList(12, QStringLiteral("mp3")));
}

// A runner of the window's own kind that cancels its batch once a given
// number of units are handed back.
class CancellingRunner final : public IBatchRunner {
public:
    explicit CancellingRunner(size_t after) : after_(after) {}
    size_t Run(const BatchJob& job) override {
        BatchJob cancelling = job;
        size_t handed = 0;
        cancelling.done = [&](size_t unit, UnitEnd end) {
            if (job.done) job.done(unit, end);
            if (++handed == after_) runner_.Cancel();
        };
        return runner_.Run(cancelling);
    }
    void Cancel() override { runner_.Cancel(); }

private:
    const size_t after_;
    CBatchRunner runner_{0};
};

// "转换全部" on eight workers, MP3 on, the list sorted, movies of many sounds
// and two that name their sounds alike, cancelled once three movies are in:
// every row the batch got to shows its own movie's status, with that
// movie's files as one worker gives them; the others show nothing new and
// have no files.
TEST_F(ConvertBatchTest, ACancelledBatchOfManyWorkersPutsEachStatusAndFileOfOneWorkerOnItsRow) {
    std::vector<std::pair<std::string, int>> movies = {{"k.swf", 9}, {"b.swf", 3}, {"a.swf", 7}, {"a.SWF", 2},
                                                       {"z.swf", 12}, {"c.swf", 1}, {"m.swf", 5}, {"d.swf", 8}};
    for (int i = 0; i < 12; ++i) movies.emplace_back("n" + std::to_string(i) + ".swf", 1 + i % 4);
    // What one worker gives, in a folder of its own.
    ASSERT_EQ(mkdir(File("one").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(File("many").c_str(), 0755), 0);
    for (const auto& [name, sounds] : movies) {
        WriteMovie(File("one/" + name), sounds);
        WriteMovie(File("many/" + name), sounds);
    }
    dlg->m_options.AutoWave2Mp3 = 1;
    const auto convertAll = [&](const std::string& folder) {
        dlg->OnRemoveAll();
        for (const auto& [name, sounds] : movies) ASSERT_TRUE(dlg->AddSwfFile(File(folder + "/" + name)));
        dlg->m_swfList.SortByColumn(1, true);  // by name: the rows no longer in the order of the items
        dlg->OnCommand(IDC_CONVERT_ALL);
    };
    // Per movie (by file name): its status and its files with their bytes.
    struct Converted {
        QString status;
        std::map<std::string, testsupport::Bytes> files;
    };
    const auto converted = [&] {
        std::map<std::string, Converted> byMovie;
        for (int row = 0; row < dlg->m_swfList.GetItemCount(); ++row) {
            const auto* item = static_cast<const SwfItem*>(dlg->m_swfList.GetRowData(row));
            const std::string name = item->path.substr(item->path.rfind('/') + 1);
            EXPECT_EQ(dlg->m_swfList.GetItemText(row, 1), QString::fromStdString(name));
            Converted& movie = byMovie[name];
            movie.status = dlg->m_swfList.GetItemText(row, 2);
            for (const SoundFileInfo& record : item->sounds)
                movie.files[record.path.substr(record.path.rfind('/') + 1)] = testsupport::ReadFile(record.path);
        }
        return byMovie;
    };
    dlg->m_workers = 1;
    convertAll("one");
    const std::map<std::string, Converted> byOne = converted();

    dlg->m_workers = 8;
    CancellingRunner cancelling(3);
    SetBatchRunner(&cancelling);
    convertAll("many");
    StopStepping();
    Settle();
    const std::map<std::string, Converted> byMany = converted();

    size_t done = 0;
    std::set<std::string> files;  // every sound file the rows list
    for (const auto& [name, movie] : byMany) {
        SCOPED_TRACE(name);
        if (movie.status.isEmpty()) {
            EXPECT_TRUE(movie.files.empty());
            continue;
        }
        ++done;
        EXPECT_EQ(movie.status, byOne.at(name).status);
        EXPECT_TRUE(movie.files == byOne.at(name).files);
        for (const auto& [file, bytes] : movie.files) files.insert(file);
    }
    EXPECT_GE(done, 3u);
    // Nothing else stands beside the movies: no file of a movie the batch did not get to.
    for (const auto& entry : std::filesystem::directory_iterator(File("many"))) {
        const std::string name = entry.path().filename();
        if (entry.path().extension() != ".swf" && entry.path().extension() != ".SWF") {
            EXPECT_EQ(files.count(name), 1u) << name;
        }
    }
}

// The window keeps handling its events (painting, Cancel) while a long unit
// runs: here the unit itself waits until the user-interface thread has
// handled an event posted to it.
TEST(ResponsiveUnits, EventsAreHandledWhileALongUnitRuns) {
    std::atomic<bool> handled{false};
    QObject context;
    QTimer::singleShot(0, &context, [&handled] { handled = true; });
    bool sawIt = false;
    RunResponsively([&] {
        for (int i = 0; i < 5000 && !handled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawIt = handled;
    });
    EXPECT_TRUE(sawIt);
}

// Enter in the progress window presses nothing; Esc cancels, as the Cancel
// button does: the movie in hand completes, the rest wait.
TEST_F(ConvertBatchTest, EnterRunsNothingAndEscCancelsInTheProgressWindow) {
    AddMovies({1, 1, 1});
    int units = 0;
    bool enterLeftItAlone = true;
    QString cancelling;
    StepThroughUnits([&](CProgressDlg& progress, int unit) {
        ++units;
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            progress.m_cancelButton.setFocus();
            QTest::keyClick(&progress, key);
            QTest::keyClick(&progress.m_cancelButton, key);
        }
        enterLeftItAlone = enterLeftItAlone && progress.isVisible() && progress.m_cancelled == 0;
        if (unit == 2) {
            QTest::keyClick(&progress, Qt::Key_Escape);
            cancelling = progress.m_text.text();
            EXPECT_FALSE(progress.m_cancelButton.isEnabled());
        }
    });
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(units, 2);
    EXPECT_TRUE(enterLeftItAlone);
    EXPECT_EQ(cancelling, QStringLiteral("正在取消..."));
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"1 声音", "1 声音", ""}));
}

// A full disk (here a limit on the size of files this process writes): the
// sounds that could not be saved are listed once, after the batch.
TEST_F(ConvertBatchTest, SoundsThatCouldNotBeSavedAreReportedAfterTheBatch) {
    AddMovies({2, 1});
    {
        const FileSizeLimit limit(1000);  // each sound needs 4044 bytes
        ASSERT_TRUE(limit.Holds());
        dlg->OnCommand(IDC_CONVERT_ALL);
    }

    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"失败", "失败"}));
    EXPECT_EQ(dlg->m_swfList.ToolTip(0, 2), QStringLiteral("无法写入：文件过大"));
    EXPECT_EQ(dir.List(), std::vector<std::string>({"movie1.swf", "movie2.swf"}));  // nothing half-written left
    ASSERT_EQ(dialogs.History().size(), 1u);
    const QString tooLarge = QStringLiteral("文件过大");
    // Not written at all: "not saved", the reason once, the sounds under it.
    EXPECT_EQ(dialogs.History()[0].text, QStringLiteral("下面的声音没有保存。\n\n无法写入：") + tooLarge +
                                             QString::fromStdString("\n    " + File("movie1_001.wav") + "\n    " +
                                                                    File("movie1_002.wav") + "\n    " +
                                                                    File("movie2_001.wav") + "\n"));
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("Sonfex"));
}

// Movies compressed with LZMA (ZWS) are listed and converted like the others.
TEST_F(ConvertBatchTest, LzmaCompressedMoviesAreAddedAndConverted) {
    testsupport::SwfWriter writer;
    writer.FrameRate(0, 24).FrameCount(48);
    const uint8_t flags = testsupport::SoundFlags(testsupport::kFormatRaw, testsupport::kRate22k, true, true);
    writer.Tag(testsupport::kTagDefineSound,
               testsupport::DefineSoundBody(1, flags, 4410, testsupport::SinePcm16(4410, 2, 22050)));
    writer.End().WriteTo(File("lzma.swf"), testsupport::Compression::Lzma);
    dialogs.AnswerFiles({QString::fromStdString(File("lzma.swf"))});
    dlg->OnCommand(IDC_ADD_FILES);
    ASSERT_EQ(dlg->m_swfList.GetItemCount(), 1);
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 5), QStringLiteral("00:00:02"));  // from the header alone
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 7), QStringLiteral("48"));
    apptest::SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("1 声音"));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 5), QStringList({"立体声"}));
    EXPECT_TRUE(dialogs.History().size() == 1u);  // the file dialog only
}

TEST_F(ConvertBatchTest, NothingElseStartsWhileABatchRuns) {
    AddMovies({1, 1});
    StepThroughUnits([this](CProgressDlg&, int) {
        dlg->OnCommand(IDC_REMOVE_ALL);  // say, a request queued just before the batch
        dlg->OnDropFiles({File("movie1.swf")});
    });
    dlg->OnCommand(IDC_CONVERT_ALL);
    EXPECT_EQ(dlg->m_swfList.GetItemCount(), 2);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList(2, "1 声音"));
}

TEST(ProgressWindow, TemplateAndPlacementOverItsOwner) {
    QWidget owner;
    owner.setGeometry(100, 100, 627, 525);
    owner.show();
    auto* progress = new CProgressDlg(&owner);
    progress->m_cancelled = 1;
    progress->Show();
    EXPECT_EQ(progress->m_cancelled, 0);
    EXPECT_EQ(progress->size(), QSize(380, 93));
    EXPECT_EQ(progress->m_text.geometry(), QRect(11, 11, 359, 12));
    EXPECT_EQ(progress->m_progress.geometry(), QRect(11, 30, 359, 21));
    EXPECT_EQ(progress->m_cancelButton.geometry(), QRect(152, 59, 75, 24));
    EXPECT_EQ(progress->m_cancelButton.text(), QStringLiteral("取消"));
    EXPECT_FALSE(progress->m_cancelButton.autoDefault());
    EXPECT_LE((progress->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 1);

    QPointer<CProgressDlg> alive(progress);
    QTest::mouseClick(&progress->m_cancelButton, Qt::LeftButton);
    EXPECT_EQ(progress->m_cancelled, 1);
    EXPECT_TRUE(progress->isVisible());  // Cancel only flags; the owner closes it
    progress->PostClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PumpMessages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(ProgressWindow, TheBarAdvancesOneStepAUnit) {
    CProgressCtrl bar;
    bar.SetRange32(0, 3);
    bar.SetStep(1);
    bar.SetPos(0);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 2);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 3);
}

}  // namespace
