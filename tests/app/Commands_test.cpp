// The main window's commands: adding movies (dialog, folder, drop, command
// line), removing them, opening, saving and deleting sound files, help, the
// keys, the buttons and the enable rules of the context menus.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "AppTestSupport.h"
#include "app/MergeDlg.h"
#include "app/ProgressDlg.h"
#include "app/Resource.h"
#include "files/FindSwfFiles.h"
#include "platform/FileHelpers.h"
#include "platform/Language.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/Openers.h"

using apptest::ColumnTexts;
using apptest::SelectRows;
using apptest::WriteMovie;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const testsupport::Bytes kNotAMovie = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'};

class CommandsTest : public apptest::WindowTest {
protected:
    // A converted movie whose sounds are WAV files, selected, its MP3 list shown.
    void ConvertedMovie(const std::string& name, int sounds) {
        WriteMovie(File(name), sounds);
        ASSERT_TRUE(dlg->AddSwfFile(File(name)));
        SelectRows(dlg->m_swfList, {dlg->m_swfList.GetItemCount() - 1});
        dlg->OnCommand(IDC_CONVERT);
        Settle();
    }

    QStringList MovieNames() const { return ColumnTexts(dlg->m_swfList, 1); }

    void Drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &drop);
        PumpMessages();
    }

    // The entries of a pop-up after its enable pass, as "text: enabled".
    std::map<int, bool> MenuState(int popup) {
        QMenu* menu = dlg->GetPopup(popup);
        dlg->UpdatePopup(menu);
        std::map<int, bool> state;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) state[action->data().toInt()] = action->isEnabled();
        return state;
    }
};

TEST_F(CommandsTest, AddFilesTakesThePathsTheDialogReturnsInItsOrder) {
    for (const char* name : {"c.swf", "a.swf", "b.swf"}) WriteMovie(File(name), 0);
    dialogs.AnswerFiles({QString::fromStdString(File("c.swf")), QString::fromStdString(File("a.swf")),
                         QString::fromStdString(File("b.swf"))});
    dlg->OnCommand(IDC_ADD_FILES);
    EXPECT_EQ(MovieNames(), QStringList({"c.swf", "a.swf", "b.swf"}));

    ASSERT_EQ(dialogs.History().size(), 1u);
    const FileDialogRequest& request = dialogs.History()[0].request;
    EXPECT_TRUE(request.open);
    ASSERT_EQ(request.filters.size(), 1);
    EXPECT_EQ(request.filters[0].description, QStringLiteral("Flash 文件 (*.swf)"));
    EXPECT_EQ(request.filters[0].pattern, QStringLiteral("*.swf"));
    EXPECT_TRUE(request.flags & kFileDialogMultiSelect);
    EXPECT_TRUE(request.flags & kFileDialogFileMustExist);

    dlg->OnCommand(IDC_ADD_FILES);  // cancelled
    EXPECT_EQ(dlg->m_swfList.GetItemCount(), 3);
}

// Each refused file is named under its reason; a reason shared by several
// files is given once, with the files under it.
TEST_F(CommandsTest, TheAddBatchReportsEveryUnreadableFileInOneWarning) {
    for (const char* name : {"a.swf", "c.swf", "e.swf"}) WriteMovie(File(name), 0);
    WriteFile(File("b.swf"), kNotAMovie);
    WriteFile(File("d.swf"), kNotAMovie);
    dialogs.AnswerFiles({QString::fromStdString(File("a.swf")), QString::fromStdString(File("b.swf")),
                         QString::fromStdString(File("c.swf")), QString::fromStdString(File("missing.swf")),
                         QString::fromStdString(File("d.swf")), QString::fromStdString(File("e.swf"))});
    dlg->OnCommand(IDC_ADD_FILES);
    EXPECT_EQ(MovieNames(), QStringList({"a.swf", "c.swf", "e.swf"}));
    ASSERT_EQ(dialogs.History().size(), 2u);
    const ScriptedDialogs::Shown& warning = dialogs.History()[1];
    EXPECT_EQ(warning.text, QString::fromStdString("下面的文件载入失败。\n\n不是 SWF 影片\n    " + File("b.swf") +
                                                    "\n    " + File("d.swf") + "\n\n无法打开：没有那个文件或目录\n    " +
                                                    File("missing.swf") + "\n"));
    EXPECT_EQ(warning.caption, QStringLiteral("Sonfex"));
    EXPECT_EQ(warning.icon, MessageIcon::Warning);

    // Adding the same files again: duplicates are neither added nor reported.
    dialogs.AnswerFiles({QString::fromStdString(File("a.swf"))});
    dlg->OnCommand(IDC_ADD_FILES);
    EXPECT_EQ(dlg->m_swfList.GetItemCount(), 3);
    EXPECT_EQ(dialogs.History().size(), 3u);
}

// A movie already listed is not read again (here it is no longer a movie on
// disk); a path given twice in one batch is listed once; a path that fails
// twice is reported twice, as two files of the batch that failed.
TEST_F(CommandsTest, TheAddBatchReadsNoListedMovieAgainAndListsEachPathOnce) {
    for (const char* name : {"a.swf", "b.swf"}) WriteMovie(File(name), 0);
    ASSERT_TRUE(dlg->AddSwfFile(File("a.swf")));
    WriteFile(File("a.swf"), kNotAMovie);

    const auto path = [this](const char* name) { return QString::fromStdString(File(name)); };
    dialogs.AnswerFiles({path("b.swf"), path("a.swf"), path("missing.swf"), path("b.swf"), path("missing.swf")});
    dlg->OnCommand(IDC_ADD_FILES);
    EXPECT_EQ(MovieNames(), QStringList({"a.swf", "b.swf"}));
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 0), QStringList({"1", "2"}));
    ASSERT_EQ(dialogs.History().size(), 2u);
    EXPECT_EQ(dialogs.History()[1].text,
              QString::fromStdString("下面的文件载入失败。\n\n无法打开：没有那个文件或目录\n    " + File("missing.swf") +
                                     "\n    " + File("missing.swf") + "\n"));
}

TEST_F(CommandsTest, AddFolderSearchesTheTreeAndRemembersTheFolder) {
    const std::string root = File("movies");
    for (const char* folder : {"", "/sub", "/x.swf", "/sub/deeper"}) ASSERT_EQ(mkdir((root + folder).c_str(), 0755), 0);
    for (const char* movie : {"/one.swf", "/sub/two.SWF", "/x.swf/three.swf", "/sub/deeper/four.swf"})
        WriteMovie(root + movie, 0);
    WriteFile(root + "/notes.txt", {1});
    ASSERT_EQ(mkdir(File("earlier").c_str(), 0755), 0);
    dlg->m_folder = File("earlier") + "/";  // as stored by a version that kept only this folder

    dialogs.AnswerFolder(QString::fromStdString(root));
    dlg->OnCommand(IDC_ADD_FOLDER);

    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("请选择一个文件夹："));
    EXPECT_EQ(dialogs.History()[0].initialFolder, QString::fromStdString(File("earlier")));
    EXPECT_EQ(dlg->m_folder, root + "/");
    EXPECT_EQ(QSettings("Quillmark", "Sonfex").value("Options/文件夹").toString(), QString::fromStdString(root + "/"));

    std::vector<std::string> expected;
    FindSwfFiles(root + "/", expected);
    ASSERT_EQ(expected.size(), 4u);
    QStringList paths;
    for (const std::string& path : expected) paths << QString::fromStdString(path);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 8), paths);

    dlg->OnCommand(IDC_ADD_FOLDER);  // cancelled: nothing changes
    EXPECT_EQ(dlg->m_folder, root + "/");
    EXPECT_EQ(dlg->m_swfList.GetItemCount(), 4);
}

// Every file dialog (add files, add folder, save as, merge output) opens in
// the folder used last in any of them, kept across runs; at first, and when
// that folder is gone, in the home folder, never where the program started.
TEST_F(CommandsTest, FileDialogsOpenInTheFolderUsedLast) {
    for (const char* folder : {"movies", "copies", "merged", "tree"}) ASSERT_EQ(mkdir(File(folder).c_str(), 0755), 0);
    WriteMovie(File("movies/a.swf"), 2);
    dlg->m_options.AutoWave2Mp3 = 1;
    const QString home = QDir::homePath();
    const auto opened = [this] { return dialogs.History().back().kind == ScriptedDialogs::Kind::Folder
                                            ? dialogs.History().back().initialFolder
                                            : dialogs.History().back().request.initialFolder; };
    const auto text = [this](const char* name) { return QString::fromStdString(File(name)); };

    dialogs.AnswerFiles({text("movies/a.swf")});
    dlg->OnCommand(IDC_ADD_FILES);
    EXPECT_EQ(opened(), home);  // the first time

    SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    SelectRows(dlg->m_mp3List, {0});
    dialogs.AnswerFiles({text("copies/a.mp3")});
    dlg->OnCommand(ID_SAVE_SOUND_AS);
    EXPECT_EQ(opened(), text("movies"));  // where the movie was chosen

    {
        CMergeDlg merge;
        merge.records = dlg->m_items[0]->sounds;
        merge.show();
        dialogs.AnswerFiles({text("merged/all.mp3")});
        dialogs.AnswerMessage(IDNO);
        merge.OnMerge();
        EXPECT_EQ(dialogs.History()[dialogs.History().size() - 2].request.initialFolder, text("copies"));
    }

    dialogs.AnswerFolder(text("tree"));
    dlg->OnCommand(IDC_ADD_FOLDER);
    EXPECT_EQ(opened(), text("merged"));

    // The next start opens where this one left off.
    dlg = std::make_unique<CSonfexDlg>();
    dlg->OnCommand(IDC_ADD_FILES);
    EXPECT_EQ(opened(), text("tree"));
    // A folder that is gone: home again.
    ASSERT_EQ(rmdir(File("tree").c_str()), 0);
    dlg->OnCommand(IDC_ADD_FILES);
    EXPECT_EQ(opened(), home);
}

TEST_F(CommandsTest, ADropAddsTheFoldersMoviesAndTheMoviesInTheOrderGiven) {
    ASSERT_EQ(mkdir(File("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(File("folder/inner").c_str(), 0755), 0);
    WriteMovie(File("folder/inner/deep.swf"), 0);
    WriteMovie(File("LOUD.SWF"), 0);
    WriteFile(File("readme.txt"), {1});
    Drop({QString::fromStdString(File("folder")), QString::fromStdString(File("LOUD.SWF")),
          QString::fromStdString(File("readme.txt"))});
    EXPECT_EQ(MovieNames(), QStringList({"deep.swf", "LOUD.SWF"}));
    EXPECT_TRUE(dialogs.History().empty());  // the text file is left out without a word
}

// The search window shows the folders searched and the movies found so
// far. A close request on it (its close button, Alt+F4) is a Cancel: the
// search ends before its next folder, the movies it found are listed, the
// items dropped after it are not searched, and the window says how many
// movies were listed.
TEST_F(CommandsTest, ClosingTheSearchWindowCancelsTheSearchAndListsWhatItFound) {
    const std::string tree = File("tree");
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    // Enough folders that the search takes a while and the window is closed during it.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(mkdir((tree + "/" + std::to_string(i)).c_str(), 0755), 0);
    WriteMovie(tree + "/first.swf", 0);
    WriteMovie(tree + "/2999/last.swf", 0);
    WriteMovie(File("after.swf"), 0);
    const QRegularExpression counts(QStringLiteral("^搜索 Swf 文件... 文件夹：(\\d+)，影片：(\\d+)$"));

    for (const bool fromWindowSystem : {false, true}) {
        SCOPED_TRACE(fromWindowSystem ? "window system" : "close()");
        dlg->OnCommand(IDC_REMOVE_ALL);
        const size_t asked = dialogs.History().size();
        bool closed = false;
        QString shownWhenClosed;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* progress = dlg->findChild<CProgressDlg*>();
            if (progress == nullptr || !progress->isVisible() || closed) return;
            // Closed once the search has shown how far it has come.
            if (!counts.match(progress->m_text.text()).hasMatch()) return;
            closed = true;
            shownWhenClosed = progress->m_text.text();
            if (fromWindowSystem)
                progress->windowHandle()->close();
            else
                progress->close();
        });
        closer.start(0);
        dlg->OnDropFiles({tree, File("after.swf")});
        closer.stop();
        Settle();

        ASSERT_TRUE(closed);
        const QRegularExpressionMatch shown = counts.match(shownWhenClosed);
        EXPECT_GE(shown.captured(1).toInt(), 1);
        EXPECT_LE(shown.captured(1).toInt(), 3001);
        EXPECT_LE(shown.captured(2).toInt(), 2);
        // What the search found before the Cancel: the start of a whole
        // search's list, and nothing of the items dropped after the tree.
        std::vector<std::string> found;
        FindSwfFiles(tree, found);
        QStringList whole;
        for (const std::string& path : found) whole << QString::fromStdString(path);
        const QStringList listed = ColumnTexts(dlg->m_swfList, 8);
        EXPECT_EQ(listed, whole.mid(0, listed.size()));
        EXPECT_FALSE(listed.contains(QString::fromStdString(File("after.swf"))));
        EXPECT_TRUE(dlg->isEnabled());
        EXPECT_EQ(dlg->findChild<CProgressDlg*>(), nullptr);
        ASSERT_EQ(dialogs.History().size(), asked + 1);
        EXPECT_EQ(dialogs.History().back().text,
                  listed.isEmpty() ? QStringLiteral("搜索 Swf 文件已取消，没有影片加入列表。")
                                   : QStringLiteral("搜索 Swf 文件已取消，找到的 %1 个影片已列出。").arg(listed.size()));
        EXPECT_EQ(dialogs.History().back().icon, MessageIcon::Information);
    }
}

TEST_F(CommandsTest, MoviesNamedOnTheCommandLineAreAddedAsADropOfThem) {
    ASSERT_EQ(mkdir(File("folder").c_str(), 0755), 0);
    WriteMovie(File("folder/a.swf"), 0);
    WriteMovie(File("b.swf"), 0);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path())));
    dlg->OpenFromCommandLine({"folder", "b.swf", "notes.txt"});
    QDir::setCurrent(before);
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 8),
              QStringList({QString::fromStdString(File("folder/a.swf")), QString::fromStdString(File("b.swf"))}));
}

TEST_F(CommandsTest, RemoveKeepsTheFilesAndTheOtherMovies) {
    ConvertedMovie("a.swf", 1);
    ConvertedMovie("b.swf", 2);
    ConvertedMovie("c.swf", 1);
    SelectRows(dlg->m_swfList, {1});
    ASSERT_EQ(dlg->m_waveCount, 2);

    dlg->OnCommand(IDC_REMOVE);
    EXPECT_EQ(MovieNames(), QStringList({"a.swf", "c.swf"}));
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 0), QStringList({"1", "2"}));
    EXPECT_EQ(dlg->m_items.size(), 2u);
    EXPECT_EQ(dlg->m_mp3List.GetItemCount(), 0);
    EXPECT_EQ(dlg->m_waveCount, 0);
    EXPECT_TRUE(PathExists(File("b_001.wav")) && PathExists(File("b_002.wav")));

    dlg->OnCommand(IDC_REMOVE);  // nothing selected
    EXPECT_EQ(dlg->m_swfList.GetItemCount(), 2);
    dlg->OnCommand(IDC_REMOVE_ALL);
    EXPECT_EQ(dlg->m_swfList.GetItemCount(), 0);
    EXPECT_TRUE(dlg->m_items.empty());
    EXPECT_TRUE(PathExists(File("a_001.wav")) && PathExists(File("c_001.wav")));
}

// Of many files the question names the first ten, then says how many more.
TEST_F(CommandsTest, TheDeleteQuestionNamesTheFirstTenOfManyFiles) {
    ConvertedMovie("a.swf", 12);
    dlg->m_mp3List.selectAll();
    dialogs.AnswerMessage(IDNO);
    dlg->OnCommand(ID_DELETE_SOUNDS);
    ASSERT_EQ(dialogs.History().size(), 1u);
    QString expected = QStringLiteral("你确定删除选定的文件？\n");
    for (int i = 1; i <= 10; ++i) expected += '\n' + Path(QString::asprintf("a_%03d.wav", i).toStdString());
    expected += QStringLiteral("\n……以及另外 2 个文件");
    EXPECT_EQ(dialogs.History()[0].text, expected);
    EXPECT_EQ(dlg->m_mp3List.GetItemCount(), 12);
}

TEST_F(CommandsTest, DeleteRemovesTheChosenFilesFromDiskAndRecords) {
    ConvertedMovie("a.swf", 4);
    ASSERT_EQ(dlg->m_waveCount, 4);
    SelectRows(dlg->m_mp3List, {1, 3});

    dialogs.AnswerMessage(IDNO);
    dlg->OnCommand(ID_DELETE_SOUNDS);
    EXPECT_EQ(dlg->m_mp3List.GetItemCount(), 4);
    ASSERT_EQ(dialogs.History().size(), 1u);
    // The question names the files.
    EXPECT_EQ(dialogs.History()[0].text, "你确定删除选定的文件？\n\n" + Path("a_002.wav") + '\n' + Path("a_004.wav"));
    EXPECT_EQ(dialogs.History()[0].icon, MessageIcon::Question);
    EXPECT_EQ(dialogs.History()[0].buttons, MessageButtons::YesNo);

    dialogs.AnswerMessage(IDYES);
    dlg->OnCommand(ID_DELETE_SOUNDS);
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 1), QStringList({"a_001.wav", "a_003.wav"}));
    EXPECT_EQ(ColumnTexts(dlg->m_mp3List, 0), QStringList({"1", "2"}));
    EXPECT_EQ(dlg->m_waveCount, 2);
    EXPECT_EQ(dir.List(), std::vector<std::string>({"a.swf", "a_001.wav", "a_003.wav"}));
    ASSERT_EQ(dlg->m_items[0]->sounds.size(), 2u);
    EXPECT_EQ(dlg->m_items[0]->sounds[1].path, File("a_003.wav"));
    EXPECT_EQ(dlg->m_swfList.GetItemText(0, 2), QStringLiteral("4 声音"));  // the status keeps its count
}

TEST_F(CommandsTest, ContextMenuEntriesAndTheirEnableRules) {
    const auto texts = [this](int popup) {
        QStringList entries;
        for (QAction* action : dlg->GetPopup(popup)->actions()) entries << (action->isSeparator() ? "-" : action->text());
        return entries;
    };
    EXPECT_EQ(texts(0), QStringList({"打开(&O)", "移除(&R)\tDel", "移除全部(&L)", "-", "转换(&C)", "转换全部(&V)", "-",
                                     "添加文件(&A)...\tCtrl+O", "添加文件夹(&F)...", "-", "打开 Swf 文件夹(&S)..."}));
    EXPECT_EQ(texts(1), QStringList({"打开(&O)", "试听(&L)\tSpace", "删除(&D)\tShift+Del", "保存为(&A)...\tCtrl+S",
                                     "打开 Mp3 文件夹(&F)...", "-", "合并 Mp3...", "-", "转换为 Mp3(&C)",
                                     "转换全部 Wave 为 Mp3(&W)"}));

    using State = std::map<int, bool>;
    // An empty window: only the add commands.
    EXPECT_EQ(MenuState(0), (State{{ID_OPEN_MOVIE, false}, {IDC_REMOVE, false}, {IDC_REMOVE_ALL, false},
                                   {IDC_CONVERT, false}, {IDC_CONVERT_ALL, false}, {IDC_ADD_FILES, true},
                                   {IDC_ADD_FOLDER, true}, {ID_OPEN_MOVIE_FOLDER, false}}));
    EXPECT_EQ(MenuState(1), (State{{ID_OPEN_SOUND, false}, {ID_PREVIEW_SOUND, false}, {ID_DELETE_SOUNDS, false},
                                   {ID_SAVE_SOUND_AS, false}, {ID_OPEN_SOUND_FOLDER, false}, {ID_MERGE_MP3_ENTRY, false},
                                   {ID_WAVES_TO_MP3, false}, {ID_ALL_WAVES_TO_MP3, false}}));
    // The merge entry, as the button, needs files in the MP3 list.

    ConvertedMovie("a.swf", 3);
    dlg->m_swfList.clearSelection();
    // Rows but no selection.
    EXPECT_EQ(MenuState(0), (State{{ID_OPEN_MOVIE, false}, {IDC_REMOVE, false}, {IDC_REMOVE_ALL, true},
                                   {IDC_CONVERT, false}, {IDC_CONVERT_ALL, true}, {IDC_ADD_FILES, true},
                                   {IDC_ADD_FOLDER, true}, {ID_OPEN_MOVIE_FOLDER, false}}));
    SelectRows(dlg->m_swfList, {0});
    EXPECT_EQ(MenuState(0), (State{{ID_OPEN_MOVIE, true}, {IDC_REMOVE, true}, {IDC_REMOVE_ALL, true},
                                   {IDC_CONVERT, true}, {IDC_CONVERT_ALL, true}, {IDC_ADD_FILES, true},
                                   {IDC_ADD_FOLDER, true}, {ID_OPEN_MOVIE_FOLDER, true}}));
    // One sound selected, then two: open, listen, save and the folder want exactly one.
    SelectRows(dlg->m_mp3List, {0});
    State one = MenuState(1);
    EXPECT_TRUE(one[ID_OPEN_SOUND] && one[ID_DELETE_SOUNDS] && one[ID_SAVE_SOUND_AS] && one[ID_OPEN_SOUND_FOLDER]);
    EXPECT_TRUE(one[ID_PREVIEW_SOUND]);
    EXPECT_TRUE(one[ID_MERGE_MP3_ENTRY]);
    SelectRows(dlg->m_mp3List, {0, 2});
    State two = MenuState(1);
    EXPECT_TRUE(two[ID_DELETE_SOUNDS] && two[ID_MERGE_MP3_ENTRY]);
    EXPECT_FALSE(two[ID_OPEN_SOUND] || two[ID_SAVE_SOUND_AS] || two[ID_OPEN_SOUND_FOLDER] || two[ID_PREVIEW_SOUND]);
    dlg->m_mp3List.clearSelection();
    EXPECT_TRUE(MenuState(1)[ID_MERGE_MP3_ENTRY]);  // no selection needed, as for the button
}

// "合并 Mp3..." in the MP3 list's menu opens the merge dialog with the
// movie's files, as the button does.
TEST_F(CommandsTest, TheMergeEntryOpensTheMergeDialog) {
    ConvertedMovie("a.swf", 3);
    dlg->m_options.AutoWave2Mp3 = 1;
    dlg->OnCommand(IDC_CONVERT);
    ASSERT_EQ(ColumnTexts(dlg->m_mp3List, 2), QStringList({"mp3", "mp3", "mp3"}));
    QStringList listed;
    QTimer::singleShot(0, [&listed] {
        auto* merge = qobject_cast<CMergeDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(merge, nullptr);
        listed = ColumnTexts(merge->m_list, 1);
        merge->reject();
    });
    QMenu* popup = dlg->GetPopup(1);
    dlg->UpdatePopup(popup);
    for (QAction* action : popup->actions()) {
        if (action->data().toInt() == ID_MERGE_MP3_ENTRY) {
            ASSERT_TRUE(action->isEnabled());
            EXPECT_EQ(action->text(), QStringLiteral("合并 Mp3..."));
        }
    }
    dlg->OnCommand(ID_MERGE_MP3_ENTRY);
    EXPECT_EQ(listed, QStringList({"a_001.mp3", "a_002.mp3", "a_003.mp3"}));
}

TEST_F(CommandsTest, KeysActOnTheirListWhicheverControlHasTheFocus) {
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    ConvertedMovie("a.swf", 1);
    ConvertedMovie("b.swf", 1);
    SelectRows(dlg->m_swfList, {0});
    SelectRows(dlg->m_mp3List, {0});

    // Del removes the selected movie although the MP3 list has the focus.
    dlg->m_mp3List.setFocus();
    QTest::keyClick(&dlg->m_mp3List, Qt::Key_Delete);
    EXPECT_EQ(MovieNames(), QStringList({"b.swf"}));
    EXPECT_TRUE(PathExists(File("a_001.wav")));

    // Shift+Del asks before deleting the selected sounds, from the SWF list too.
    SelectRows(dlg->m_swfList, {0});
    SelectRows(dlg->m_mp3List, {0});
    dlg->m_swfList.setFocus();
    dialogs.AnswerMessage(IDYES);
    QTest::keyClick(&dlg->m_swfList, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(PathExists(File("b_001.wav")));

    // Ctrl+O opens the file dialog, Ctrl+S the save dialog (with a sound selected).
    QTest::keyClick(&dlg->m_swfList, Qt::Key_O, Qt::ControlModifier);
    ConvertedMovie("c.swf", 1);
    SelectRows(dlg->m_mp3List, {0});
    QTest::keyClick(&dlg->m_mp3List, Qt::Key_S, Qt::ControlModifier);
    std::vector<bool> opens;
    for (const ScriptedDialogs::Shown& shown : dialogs.History())
        if (shown.kind == ScriptedDialogs::Kind::Files) opens.push_back(shown.request.open);
    EXPECT_EQ(opens, std::vector<bool>({true, false}));
}

TEST_F(CommandsTest, EnterInEitherListRunsNoCommand) {
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    ConvertedMovie("a.swf", 1);
    SelectRows(dlg->m_mp3List, {0});
    for (CSortListCtrl* list : {&dlg->m_swfList, &dlg->m_mp3List}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            list->setFocus();
            QTest::keyClick(list, key);
            PumpMessages();
        }
    }
    for (CSkinButton* button : dlg->findChildren<CSkinButton*>()) {
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        EXPECT_FALSE(button->IsDefault()) << button->objectName().toStdString();
    }
    EXPECT_TRUE(dialogs.History().empty());  // no add dialog, no question
    EXPECT_TRUE(shell.Requests().empty());   // nothing opened
    EXPECT_EQ(dlg->m_swfList.GetItemCount(), 1);
    EXPECT_EQ(dlg->m_mp3List.GetItemCount(), 1);
    EXPECT_TRUE(dlg->isVisible());
}

// The help page of a program in PREFIX/bin: beside it first, then in
// PREFIX/share/sonfex; in each folder the English page while the window speaks
// English and that page is there. Without any, the page beside the program.
TEST(HelpPage, BesideTheProgramFirstThenInTheDataFolderOfItsPrefix) {
    struct Case {
        std::vector<std::string> pages;  // under the prefix
        UiLanguage language;
        std::string opened;  // under the prefix
    };
    const UiLanguage zh = UiLanguage::Chinese, en = UiLanguage::English;
    const std::string share = "share/sonfex/";
    const Case cases[] = {
        {{}, zh, "bin/Help.htm"},
        {{}, en, "bin/Help.htm"},
        {{share + "Help.htm", share + "Help.en.htm"}, zh, share + "Help.htm"},
        {{share + "Help.htm", share + "Help.en.htm"}, en, share + "Help.en.htm"},
        {{share + "Help.htm"}, en, share + "Help.htm"},
        {{"bin/Help.htm", share + "Help.htm", share + "Help.en.htm"}, en, "bin/Help.htm"},
        {{"bin/Help.htm", "bin/Help.en.htm", share + "Help.en.htm"}, en, "bin/Help.en.htm"},
        {{"bin/Help.htm", share + "Help.htm"}, zh, "bin/Help.htm"},
        // Neither folder is the data folder of the prefix.
        {{"share/Help.htm", "bin/share/sonfex/Help.htm", "sonfex/Help.htm"}, zh, "bin/Help.htm"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.pages) + (test.language == en ? " English" : " Chinese"));
        const testsupport::TempDir prefix;
        std::filesystem::create_directories(prefix.File("bin"));
        for (const std::string& page : test.pages) {
            std::filesystem::create_directories(std::filesystem::path(prefix.File(page)).parent_path());
            WriteFile(prefix.File(page), testsupport::Bytes{'<'});
        }
        ASSERT_TRUE(InstallUiLanguage(test.language, QStringLiteral("sonfex")));
        EXPECT_EQ(CSonfexDlg::HelpPagePath(prefix.File("bin/")), prefix.File(test.opened));
    }
    InstallUiLanguage(UiLanguage::Chinese, QStringLiteral("sonfex"));
}

// Enter and keypad Enter on an image button that has the focus run its command.
TEST_F(CommandsTest, EnterOnAFocusedButtonRunsItsCommand) {
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    std::string module;
    ASSERT_TRUE(GetModuleFolder(module));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        const size_t asked = dialogs.History().size();
        const size_t opened = shell.Requests().size();
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        for (CSkinButton* button : {&dlg->m_addFilesButton, &dlg->m_addFolderButton, &dlg->m_helpButton}) {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, key, modifiers);
        }
        ASSERT_EQ(dialogs.History().size(), asked + 2);  // both cancelled
        EXPECT_EQ(dialogs.History()[asked].kind, ScriptedDialogs::Kind::Files);
        EXPECT_EQ(dialogs.History()[asked + 1].kind, ScriptedDialogs::Kind::Folder);
        ASSERT_EQ(shell.Requests().size(), opened + 1);
        EXPECT_EQ(shell.Requests()[opened].file, module + "Help.htm");
    }
}

// A batch disables the window, which takes the focus from its button; the
// focus, with its keyboard look, is back on that button once the batch ends.
TEST_F(CommandsTest, AfterABatchTheFocusIsBackOnTheButtonThatStartedIt) {
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    ASSERT_EQ(mkdir(File("folder").c_str(), 0755), 0);
    WriteMovie(File("folder/a.swf"), 1);
    dialogs.AnswerFolder(QString::fromStdString(File("folder")));
    for (CSkinButton* button : {&dlg->m_addFolderButton, &dlg->m_convertAllButton}) {
        SCOPED_TRACE(button->objectName().toStdString());
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        Settle();
        EXPECT_TRUE(dlg->isEnabled());
        EXPECT_TRUE(button->hasFocus());
        EXPECT_TRUE(button->HasKeyboardFocus());
    }
    EXPECT_EQ(ColumnTexts(dlg->m_swfList, 2), QStringList({"1 声音"}));  // both batches ran
}

TEST_F(CommandsTest, SaveAsCopiesTheSoundAndNeverOntoItself) {
    ConvertedMovie("a.swf", 1);
    SelectRows(dlg->m_mp3List, {0});
    const std::string source = File("a_001.wav");
    const testsupport::Bytes original = ReadFile(source);

    dialogs.AnswerFiles({QString::fromStdString(source)});
    dlg->OnCommand(ID_SAVE_SOUND_AS);
    ASSERT_TRUE(symlink(source.c_str(), File("link.wav").c_str()) == 0);
    dialogs.AnswerFiles({QString::fromStdString(File("link.wav"))});
    dlg->OnCommand(ID_SAVE_SOUND_AS);
    EXPECT_EQ(ReadFile(source), original);
    EXPECT_EQ(dialogs.History().size(), 2u);  // two save dialogs, no message

    const FileDialogRequest& request = dialogs.History()[0].request;
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.filters[0].description, QStringLiteral("Mp3 文件 (*.mp3)"));
    EXPECT_EQ(request.defaultExtension, QStringLiteral(".mp3"));
    EXPECT_TRUE(request.flags & kFileDialogOverwritePrompt);

    WriteFile(File("copy.mp3"), {9, 9, 9});
    dialogs.AnswerFiles({QString::fromStdString(File("copy.mp3"))});
    dlg->OnCommand(ID_SAVE_SOUND_AS);
    EXPECT_EQ(ReadFile(File("copy.mp3")), original);
    EXPECT_EQ(dlg->m_mp3List.GetItemCount(), 1);  // the copy is not listed

    dialogs.AnswerFiles({QString::fromStdString(File("no/such/folder/copy.mp3"))});
    dlg->OnCommand(ID_SAVE_SOUND_AS);
    ASSERT_EQ(dialogs.History().size(), 5u);
    EXPECT_EQ(dialogs.History()[4].text, QStringLiteral("复制文件失败。"));
    EXPECT_EQ(dialogs.History()[4].icon, MessageIcon::Warning);
}

TEST_F(CommandsTest, OpeningMoviesSoundsFoldersAndHelp) {
    ConvertedMovie("a.swf", 1);
    SelectRows(dlg->m_mp3List, {0});

    shell.AnswerNext(kShellFileNotFound);  // no browser program: the movie's own program
    dlg->OnCommand(ID_OPEN_MOVIE);
    dlg->OnCommand(ID_OPEN_MOVIE_FOLDER);
    dlg->OnCommand(ID_OPEN_SOUND);
    dlg->OnCommand(ID_OPEN_SOUND_FOLDER);
    dlg->OnCommand(IDC_HELP);
    // Double clicks issue the open commands.
    for (CSortListCtrl* list : {&dlg->m_mp3List, &dlg->m_swfList}) {
        const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    std::string module;
    ASSERT_TRUE(GetModuleFolder(module));
    const std::vector<std::tuple<QString, std::string, std::vector<std::string>>> expected = {
        {"open", "IEXPLORE.EXE", {File("a.swf")}},
        {"open", File("a.swf"), {}},
        {"explore", dir.Path(), {}},
        {"open", File("a_001.wav"), {}},
        {"explore", dir.Path(), {}},
        {"open", module + "Help.htm", {}},
        {"open", File("a_001.wav"), {}},
        {"open", "IEXPLORE.EXE", {File("a.swf")}},  // a browser answered this time
    };
    ASSERT_EQ(shell.Requests().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shell.Requests()[i].verb, std::get<0>(expected[i]));
        EXPECT_EQ(shell.Requests()[i].file, std::get<1>(expected[i]));
        EXPECT_EQ(shell.Requests()[i].parameters, std::get<2>(expected[i]));
    }
}

// Opening that fails is told. The desktop's opener (here one that finds no
// program) takes the file and gives up later: a warning names the file and
// gives the opener's reason, its last line on stderr (openers warn of other
// things first). A file that is not there is told at once. An opener that
// succeeds says nothing.
TEST_F(CommandsTest, OpeningThatFailsIsTold) {
    ConvertedMovie("a.swf", 1);
    SelectRows(dlg->m_mp3List, {0});
    std::string module;
    ASSERT_TRUE(GetModuleFolder(module));
    const std::string help = module + "Help.htm";
    const std::string why = "xdg-open: no method available";
    const std::string warnings = "xdg-mime: no default application for text/html\n"
                                 "(process:4711): GLib-GIO-WARNING **: Unexpected error\n";
    DesktopShell failing(testsupport::WriteOpener(dir.Path(), "failing", 3, warnings + why));
    SetShell(&failing);
    const auto nothingOpens = [&why](const std::string& file) {
        return QString::fromStdString("无法打开 '" + file + "'：这个桌面上没有能打开它的程序。\n\n" + why);
    };
    const auto doubleClick = [this](CSortListCtrl& list) {
        const QPoint at = list.visualItemRect(list.topLevelItem(0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        QString told;
    };
    const Case cases[] = {
        {"打开 (sound)", [this] { dlg->OnCommand(ID_OPEN_SOUND); }, nothingOpens(File("a_001.wav"))},
        {"double click on a sound", [&] { doubleClick(dlg->m_mp3List); }, nothingOpens(File("a_001.wav"))},
        {"打开 (movie)", [this] { dlg->OnCommand(ID_OPEN_MOVIE); }, nothingOpens(File("a.swf"))},
        {"打开 Swf 文件夹", [this] { dlg->OnCommand(ID_OPEN_MOVIE_FOLDER); }, nothingOpens(dir.Path())},
        {"打开 Mp3 文件夹", [this] { dlg->OnCommand(ID_OPEN_SOUND_FOLDER); }, nothingOpens(dir.Path())},
        {"帮助", [this] { dlg->OnCommand(IDC_HELP); },
         PathExists(help) ? nothingOpens(help) : QString::fromStdString("无法打开 '" + help + "'：它不存在。")},
        // Last: it selects the movie again, which empties the MP3 list's selection.
        {"double click on a movie", [&] { doubleClick(dlg->m_swfList); }, nothingOpens(File("a.swf"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t shown = dialogs.History().size();
        c.act();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return dialogs.History().size() > shown; }));
        const ScriptedDialogs::Shown& warning = dialogs.History().back();
        EXPECT_EQ(warning.text, c.told);
        EXPECT_EQ(warning.caption, QStringLiteral("Sonfex"));
        EXPECT_EQ(warning.icon, MessageIcon::Warning);
    }

    DesktopShell working(testsupport::WriteOpener(dir.Path(), "working", 0));
    SetShell(&working);
    const size_t shown = dialogs.History().size();
    dlg->OnCommand(ID_OPEN_SOUND);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&working] { return working.RunningOpeners() == 0; }));
    Settle();
    EXPECT_EQ(dialogs.History().size(), shown);
    SetShell(&shell);
}

TEST_F(CommandsTest, PathsThatAreNotUtf8StillNameTheirFiles) {
    const std::string name = File("\xc9\xf9\xd2\xf4.swf");  // a GBK name, as archives from Windows bring them
    WriteMovie(name, 1);
    ASSERT_TRUE(dlg->AddSwfFile(name));
    SelectRows(dlg->m_swfList, {0});
    dlg->OnCommand(IDC_CONVERT);
    ASSERT_EQ(dlg->m_mp3List.GetItemCount(), 1);
    SelectRows(dlg->m_mp3List, {0});
    dlg->OnCommand(ID_OPEN_SOUND);
    ASSERT_EQ(shell.Requests().size(), 1u);
    EXPECT_EQ(shell.Requests()[0].file, File("\xc9\xf9\xd2\xf4_001.wav"));
    dialogs.AnswerMessage(IDYES);
    dlg->OnCommand(ID_DELETE_SOUNDS);
    EXPECT_FALSE(PathExists(File("\xc9\xf9\xd2\xf4_001.wav")));
    EXPECT_TRUE(dlg->m_items[0]->sounds.empty());
}

}  // namespace
