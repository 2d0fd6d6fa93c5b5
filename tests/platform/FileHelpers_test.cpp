// Path helpers and the file and folder dialogs as the program asks for them.
#include <string>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/FileHelpers.h"
#include "platform/ScriptedDialogs.h"
#include "support/Bytes.h"

using testsupport::TempDir;

namespace {

// Checks path splitting on literal strings, folder detection on a real temporary directory, and
// the two choosers against scripted answers. Each dialog test creates a ScriptedDialogs, gives it
// an answer, and only then calls the chooser, which picks that answer up without being handed the
// object. What the chooser returned is compared first, then History() shows what it asked for.
TEST(PathNames, FileNameAndExtension) {
    struct Case {
        std::string path, fileName, extension;
    };
    // The extension is taken from the last dot after the last separator, and keeps both its dot
    // and its case. So "archive.tar.gz" gives ".gz", and ".hidden", whose only dot comes first, is
    // wholly its own extension.
    const Case cases[] = {
        {"/music/flash/Movie.swf", "Movie.swf", ".swf"},
        {"/music/flash/Movie.SWF", "Movie.SWF", ".SWF"},
        {"/music/flash.d/readme", "readme", ""},  // a dot in a folder name is not an extension
        {"/music/archive.tar.gz", "archive.tar.gz", ".gz"},
        {"/music/.hidden", ".hidden", ".hidden"},
        {"/music/flash/", "", ""},
        {"Movie.swf", "", ""},  // no separator: neither
        {"", "", ""},
        {"/音乐/电影.swf", "电影.swf", ".swf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileName(c.path), c.fileName);
        EXPECT_EQ(GetExtension(c.path), c.extension);
    }
}

TEST(PathNames, IsFolderOnlyForExistingFolders) {
    TempDir dir;
    testsupport::WriteFile(dir.File("movie.swf"), {1, 2, 3});
    EXPECT_TRUE(IsFolder(dir.Path()));
    // A trailing separator makes no difference, which matters because BrowseForFolder and
    // GetModuleFolder hand out folders that end in one.
    EXPECT_TRUE(IsFolder(dir.Path() + "/"));
    EXPECT_FALSE(IsFolder(dir.File("movie.swf")));
    EXPECT_FALSE(IsFolder(dir.File("missing")));
    EXPECT_FALSE(IsFolder(""));
}

TEST(PathNames, ModuleFolderIsTheProgramsFolderWithSeparator) {
    std::string folder;
    ASSERT_TRUE(GetModuleFolder(folder));
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath().toStdString() + "/");
}

TEST(ChooseFileDialog, HandsBackEveryChosenPathInDialogOrder) {
    ScriptedDialogs dialogs;
    // The names are deliberately not in alphabetical order, so sorting them anywhere on the way
    // would fail the comparison below.
    dialogs.AnswerFiles({"/movies/b.swf", "/movies/a.swf", "/movies/电影.swf"});
    const unsigned flags = kFileDialogExplorer | kFileDialogMultiSelect | kFileDialogFileMustExist | kFileDialogHideReadOnly;
    // The list starts filled to show that old contents are replaced, not appended to.
    std::vector<std::string> paths = {"left over"};
    ASSERT_TRUE(ChooseFile(nullptr, {{"Flash 文件 (*.swf)", "*.swf"}}, flags, paths, QString(), true));
    EXPECT_EQ(paths, (std::vector<std::string>{"/movies/b.swf", "/movies/a.swf", "/movies/电影.swf"}));

    ASSERT_EQ(dialogs.History().size(), 1u);
    const FileDialogRequest& request = dialogs.History()[0].request;
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.flags, flags);
    ASSERT_EQ(request.filters.size(), 1);
    // This label already carries its pattern, so the pattern must not be added a second time; the
    // "Mp3 文件" label in the cancel test lacks one and gains " (*.mp3)".
    EXPECT_EQ(QtNameFilter(request.filters[0]), QStringLiteral("Flash 文件 (*.swf)"));
}

TEST(ChooseFileDialog, CancelGivesFalseAndNoPaths) {
    ScriptedDialogs dialogs;
    // An empty list of files stands for the user cancelling.
    dialogs.AnswerFiles({});
    std::vector<std::string> paths = {"left over"};
    EXPECT_FALSE(ChooseFile(nullptr, {{"Mp3 文件", "*.mp3"}}, kFileDialogOverwritePrompt, paths, ".mp3", false));
    EXPECT_TRUE(paths.empty());
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_FALSE(dialogs.History()[0].request.open);
    EXPECT_EQ(dialogs.History()[0].request.defaultExtension, QStringLiteral(".mp3"));
    EXPECT_EQ(QtNameFilter(dialogs.History()[0].request.filters[0]), QStringLiteral("Mp3 文件 (*.mp3)"));
}

TEST(BrowseForFolderDialog, ResultEndsInSeparatorAndMustFitThePathBuffer) {
    const std::string deep = "/" + std::string(4093, 'd');  // 4094 bytes, 4095 with the separator
    const std::string old = "/" + std::string(300, 'd');    // too deep for the 260 bytes of old
    struct Case {
        std::string initial;
        QString answer;  // empty: the user cancels
        bool chosen;
        std::string folder;
        QString initialShown;
    };
    // The dialog is shown the initial folder without its trailing separator, except for "/", which
    // would otherwise become empty. A result already ending in a separator gets no second one. The
    // longest accepted result is 4095 bytes with the separator; one more "x" makes 4096 and is
    // refused just like a cancel, with false and an empty folder.
    const Case cases[] = {
        {"", "/music", true, "/music/", ""},
        {"/music/old/", "/music/new/", true, "/music/new/", "/music/old"},
        {"/", "/", true, "/", "/"},
        {"/music/", "", false, "", "/music"},
        {"", QString::fromStdString(deep), true, deep + "/", ""},
        {"", QString::fromStdString(deep + "x"), false, "", ""},  // 4096 bytes with the separator
        {"", QString::fromStdString(old), true, old + "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // A new object for each case keeps the history at exactly one entry.
        ScriptedDialogs dialogs;
        dialogs.AnswerFolder(c.answer);
        std::string folder;
        EXPECT_EQ(BrowseForFolder(nullptr, QStringLiteral("请选择一个文件夹："), c.initial, folder), c.chosen);
        EXPECT_EQ(folder, c.folder);
        ASSERT_EQ(dialogs.History().size(), 1u);
        EXPECT_EQ(dialogs.History()[0].caption, QStringLiteral("请选择一个文件夹："));
        EXPECT_EQ(dialogs.History()[0].initialFolder, c.initialShown);
    }
}

}  // namespace
