// Which movies must be extracted one after the other: those whose sounds
// take names of one pattern, grouped in input order. The command line's
// --jobs and the window's batches both follow these groups.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Bytes.h"
#include "swf/ParallelExtraction.h"

namespace {

using Groups = std::vector<std::vector<size_t>>;

TEST(GroupBySoundNames, MoviesWhoseSoundsShareNamesGoTogetherInInputOrder) {
    testsupport::TempDir dir;
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real", dir.File("link").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("x.y").c_str(), 0755), 0);
    const std::string d = dir.Path() + "/";
    struct Case {
        const char* name;
        std::vector<std::string> movies;
        std::string outputFolder;
        Groups groups;
    };
    const Case cases[] = {
        {"one name, any extension", {d + "a.swf", d + "b.swf", d + "a.SWF", d + "a.fla"}, "", {{0, 2, 3}, {1}}},
        {"a name with a dot is a name of its own", {d + "a.swf", d + "a.b.swf", d + "a.b"}, "", {{0, 2}, {1}}},
        {"a dot in a folder's name is no extension", {d + "x.y/a", d + "x.y/a.swf", d + "x.swf"}, "", {{0, 1}, {2}}},
        {"one folder by two paths", {d + "real/c.swf", d + "link/c.swf", d + "real/./c.swf"}, "", {{0, 1, 2}}},
        {"the same name in two folders", {d + "real/c.swf", d + "x.y/c.swf"}, "", {{0}, {1}}},
        {"the same name in two folders, one output folder", {d + "real/c.swf", d + "x.y/c.swf"}, d + "out", {{0, 1}}},
        {"names without a folder", {"a.swf", "./a.swf", "b.swf"}, "", {{0, 1}, {2}}},
        {"no movies", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupBySoundNames(c.movies, c.outputFolder), c.groups);
    }
}

}  // namespace
