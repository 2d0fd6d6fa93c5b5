// The folder search: every folder before its subfolders, depth first; movies
// by extension in any letter case; folders named like movies are searched.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/FindSwfFiles.h"
#include "support/Bytes.h"
#include <cerrno>

#include "support/DeepFolders.h"
#include "support/ModesBindRoot.h"
#include "support/Reasons.h"

using testsupport::TempDir;
using testsupport::WriteFile;

bool operator==(const UnlistedFolder& a, const UnlistedFolder& b) { return a.path == b.path && a.reason == b.reason; }
void PrintTo(const UnlistedFolder& folder, std::ostream* out) {
    *out << folder.path << ": ";
    PrintTo(folder.reason, out);
}

namespace {

Reason CannotOpenFolder(int error) { return Reason::System(ReasonCode::CannotOpenFolder, error); }

void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

size_t IndexOf(const std::vector<std::string>& list, const std::string& value) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), value) - list.begin());
}

TEST(FindSwfFiles, FoldersDepthFirstEachBeforeItsSubfolders) {
    TempDir dir;
    const std::string root = dir.File("root");
    for (const char* folder : {"", "/a", "/a/a1", "/a/a1/deep", "/b", "/b/b1", "/c.swf"})
        MakeFolder(root + folder);

    std::vector<std::string> folders;
    CollectFolders(root, folders);
    ASSERT_EQ(folders.size(), 7u);
    EXPECT_EQ(folders.front(), root);
    // Every folder comes after its parent, and a parent's subtree is contiguous.
    for (const char* sub : {"/a", "/b", "/c.swf"}) EXPECT_LT(0u, IndexOf(folders, root + sub));
    EXPECT_EQ(IndexOf(folders, root + "/a/a1"), IndexOf(folders, root + "/a") + 1);
    EXPECT_EQ(IndexOf(folders, root + "/a/a1/deep"), IndexOf(folders, root + "/a") + 2);
    EXPECT_EQ(IndexOf(folders, root + "/b/b1"), IndexOf(folders, root + "/b") + 1);
}

TEST(FindSwfFiles, MoviesOfEachFolderInFolderOrder) {
    TempDir dir;
    const std::string root = dir.File("root");
    MakeFolder(root);
    MakeFolder(root + "/sub");
    MakeFolder(root + "/folder.swf");  // searched, never added itself
    for (const char* file : {"/one.swf", "/TWO.SWF", "/notes.txt", "/swf", "/sub/three.Swf", "/folder.swf/four.swf"})
        WriteFile(root + file, {1});

    std::vector<std::string> paths;
    FindSwfFiles(root + "/", paths);  // a trailing separator gives the same paths
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{root + "/TWO.SWF", root + "/folder.swf/four.swf", root + "/one.swf",
                                                root + "/sub/three.Swf"}));
    // The root's own movies come first.
    EXPECT_LT(IndexOf(paths, root + "/one.swf"), 2u);
    EXPECT_LT(IndexOf(paths, root + "/TWO.SWF"), 2u);
}

TEST(FindSwfFiles, ALinkBackUpTheTreeIsNotFollowedForever) {
    TempDir dir;
    const std::string root = dir.File("root");
    MakeFolder(root);
    MakeFolder(root + "/sub");
    WriteFile(root + "/sub/a.swf", {1});
    ASSERT_EQ(symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);

    std::vector<std::string> paths;
    FindSwfFiles(root, paths);
    EXPECT_EQ(paths, std::vector<std::string>{root + "/sub/a.swf"});
}

TEST(FindSwfFiles, ARaisedStopEndsTheSearchBeforeTheNextFolder) {
    TempDir dir;
    const std::string root = dir.File("root");
    MakeFolder(root);
    MakeFolder(root + "/sub");
    WriteFile(root + "/a.swf", {1});
    WriteFile(root + "/sub/b.swf", {1});

    std::atomic<bool> stop{false};
    std::vector<std::string> paths;
    FindSwfFiles(root, paths, nullptr, &stop);
    EXPECT_EQ(paths.size(), 2u);

    stop = true;
    paths.clear();
    FindSwfFiles(root, paths, nullptr, &stop);
    EXPECT_TRUE(paths.empty());
}

// The counts a window shows while it searches: every folder searched (one
// that cannot be listed too, a folder reached again through a link not
// again), every movie found, a call after each folder; two searches add up.
TEST(FindSwfFiles, ProgressCountsFoldersAndMoviesAsTheSearchGoes) {
    TempDir dir;
    const std::string root = dir.File("root");
    for (const char* folder : {"", "/a", "/a/deep", "/b"}) MakeFolder(root + folder);
    for (const char* file : {"/one.swf", "/a/two.SWF", "/a/deep/three.swf", "/a/notes.txt"}) WriteFile(root + file, {1});
    ASSERT_EQ(symlink(root.c_str(), (root + "/b/loop").c_str()), 0);

    SearchProgress progress;
    std::vector<std::pair<uint64_t, uint64_t>> seen;  // the counts at each call
    progress.advanced = [&] { seen.emplace_back(progress.folders.load(), progress.movies.load()); };
    std::vector<std::string> paths;
    FindSwfFiles(root, paths, nullptr, nullptr, &progress);
    EXPECT_EQ(progress.folders, 4u);
    EXPECT_EQ(progress.movies, 3u);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.front(), (std::pair<uint64_t, uint64_t>{1, 1}));  // the root with its one movie
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].first, seen[i - 1].first + 1);

    FindSwfFiles(dir.File("missing"), paths, nullptr, nullptr, &progress);
    EXPECT_EQ(progress.folders, 5u);
    EXPECT_EQ(progress.movies, 3u);
    EXPECT_EQ(seen.size(), 5u);
}

TEST(FindSwfFiles, AMissingFolderIsReported) {
    std::vector<std::string> paths;
    std::vector<UnlistedFolder> unlisted;
    FindSwfFiles("/nonexistent/folder/of/movies", paths, &unlisted);
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(unlisted, (std::vector<UnlistedFolder>{
                            {"/nonexistent/folder/of/movies", CannotOpenFolder(ENOENT)}}));
}

// A folder the search cannot list is reported with the system's reason, at
// the top and below; the rest of the tree is searched as usual. A folder that
// can be listed but not entered gives its movies' names (their opening says
// why they fail) and reports what it hides.
TEST(FindSwfFiles, FoldersThatCannotBeListedAreReported) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string root = dir.File("root");
    for (const char* folder : {"", "/locked", "/open", "/listonly", "/listonly/sub"}) MakeFolder(root + folder);
    for (const char* file : {"/a.swf", "/locked/hidden.swf", "/open/b.swf", "/listonly/c.swf"}) WriteFile(root + file, {1});
    ASSERT_EQ(symlink("sub", (root + "/listonly/link").c_str()), 0);
    ASSERT_EQ(chmod((root + "/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod((root + "/listonly").c_str(), 0644), 0);

    std::vector<std::string> paths, lockedPaths, folders;
    std::vector<UnlistedFolder> unlisted, lockedUnlisted, folderUnlisted;
    {
        testsupport::AsNobody nobody;
        ASSERT_TRUE(nobody.Ok());
        FindSwfFiles(root, paths, &unlisted);
        FindSwfFiles(root + "/locked", lockedPaths, &lockedUnlisted);
        CollectFolders(root, folders, &folderUnlisted);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{root + "/a.swf", root + "/listonly/c.swf", root + "/open/b.swf"}));
    std::sort(unlisted.begin(), unlisted.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    const std::vector<UnlistedFolder> expected = {
        {root + "/listonly/link", Reason::System(ReasonCode::CannotLookAtEntry, EACCES)},
        {root + "/listonly/sub", CannotOpenFolder(EACCES)},
        {root + "/locked", CannotOpenFolder(EACCES)},
    };
    EXPECT_EQ(unlisted, expected);

    EXPECT_TRUE(lockedPaths.empty());
    EXPECT_EQ(lockedUnlisted, (std::vector<UnlistedFolder>{{root + "/locked", CannotOpenFolder(EACCES)}}));

    // The folders that would not open are folders of the tree all the same.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{root, root + "/listonly", root + "/listonly/sub", root + "/locked",
                                                 root + "/open"}));
    EXPECT_EQ(folderUnlisted.size(), 3u);
}

// Two links to one locked folder: it is reported once, like a folder reached
// twice is searched once.
TEST(FindSwfFiles, ALockedFolderReachedTwiceIsReportedOnce) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const std::string root = dir.File("root");
    MakeFolder(root);
    MakeFolder(root + "/locked");
    ASSERT_EQ(symlink("locked", (root + "/again").c_str()), 0);
    ASSERT_EQ(chmod((root + "/locked").c_str(), 0), 0);
    std::vector<std::string> paths;
    std::vector<UnlistedFolder> unlisted;
    {
        testsupport::AsNobody nobody;
        FindSwfFiles(root, paths, &unlisted);
    }
    ASSERT_EQ(unlisted.size(), 1u);
    EXPECT_EQ(unlisted[0].reason, CannotOpenFolder(EACCES));
}

// The search goes through folder descriptors: a tree whose paths grow past
// the system's 4096-byte limit is searched to its bottom, in the usual
// order, and the paths come back whole.
TEST(FindSwfFiles, ATreeDeeperThanTheLongestPathIsSearchedToItsBottom) {
    TempDir dir;
    const testsupport::DeepFolders deep(dir.Path(), std::string(200, 'd'), 22);
    deep.Put(1, "top.swf", {1});
    deep.Put(20, "middle.swf", {1});
    deep.Put(22, "bottom.swf", {1});
    deep.Put(22, "notes.txt", {1});
    ASSERT_GT(deep.PathOf(22).size(), 4096u);

    std::vector<std::string> paths, folders;
    std::vector<UnlistedFolder> unlisted;
    FindSwfFiles(dir.Path(), paths, &unlisted);
    CollectFolders(dir.Path(), folders);
    EXPECT_TRUE(unlisted.empty());
    EXPECT_EQ(paths, (std::vector<std::string>{deep.PathOf(1) + "/top.swf", deep.PathOf(20) + "/middle.swf",
                                               deep.PathOf(22) + "/bottom.swf"}));
    ASSERT_EQ(folders.size(), 23u);
    for (int level = 0; level <= 22; ++level) EXPECT_EQ(folders[level], deep.PathOf(level));
}

}  // namespace
