// The folder search: every folder before its subfolders, depth first; movies
// by extension in any letter case; folders named like movies are searched.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Bytes.h"
#include "swf/FindSwfFiles.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds small folder trees on disk inside a TempDir, runs CollectFolders or FindSwfFiles over
// them and compares the paths that come back. MakeFolder makes one level at a time, so a parent
// has to be made before its children; its ASSERT_EQ leaves only MakeFolder, and the calling test
// runs on. IndexOf turns a path into its place in the result, so order can be checked without
// fixing the order of siblings.
void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// An absent value gives list.size() instead of an error, so an absent path fails "index < 2" only
// if the list has at least two entries.
size_t IndexOf(const std::vector<std::string>& list, const std::string& value) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), value) - list.begin());
}

TEST(FindSwfFiles, FoldersDepthFirstEachBeforeItsSubfolders) {
    TempDir dir;
    const std::string root = dir.File("root");
    // The empty suffix makes the root itself, which has to exist before the rest.
    for (const char* folder : {"", "/a", "/a/a1", "/a/a1/deep", "/b", "/b/b1", "/c.swf"})
        MakeFolder(root + folder);

    std::vector<std::string> folders;
    CollectFolders(root, folders);
    ASSERT_EQ(folders.size(), 7u);
    EXPECT_EQ(folders.front(), root);
    // Every folder comes after its parent, and a parent's subtree is contiguous.
    for (const char* sub : {"/a", "/b", "/c.swf"}) EXPECT_LT(0u, IndexOf(folders, root + sub));
    // The offsets hold in whatever order siblings are read: /a has a single chain below it, so a1
    // and deep stand at +1 and +2 wherever /a lands.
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
    // The order of entries within one folder is up to the file system, so the full set is compared
    // sorted; capitals sort before small letters, which puts /TWO.SWF first.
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
    // Following the link would find the same movie again as root/sub/loop/sub/a.swf, which the
    // one-element list rules out.
    ASSERT_EQ(symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);

    std::vector<std::string> paths;
    FindSwfFiles(root, paths);
    EXPECT_EQ(paths, std::vector<std::string>{root + "/sub/a.swf"});
}

TEST(FindSwfFiles, AMissingFolderGivesNothing) {
    std::vector<std::string> paths;
    FindSwfFiles("/nonexistent/folder/of/movies", paths);
    EXPECT_TRUE(paths.empty());
}

}  // namespace
