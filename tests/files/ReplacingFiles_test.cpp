// Files that replace others all or nothing: a copy, and the publishing of a
// finished temporary file, with or without replacing what stands there.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "files/PosixFiles.h"
#include "support/Bytes.h"
#include "support/FileSizeLimit.h"
#include "support/Reasons.h"

using testsupport::Bytes;
using testsupport::FileSizeLimit;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Runs CopyFileReplacing, CreateTemporaryBeside and PublishFile on real files in a TempDir, then
// checks the bytes, the reported error and the folder's whole listing. The listing matters because
// temporary files are made in the target's own folder, where a leftover would show up as an extra
// name.
TEST(ReplacingFiles, ACopyReplacesTheTargetKeepingItsPermissions) {
    TempDir dir;
    WriteFile(dir.File("source"), Bytes(200000, 7));
    WriteFile(dir.File("target"), {1, 2, 3});
    // 0640 differs from 0600 and 0644, the usual modes of new files, so a mode not taken from the
    // old target would show.
    ASSERT_EQ(chmod(dir.File("target").c_str(), 0640), 0);
    ASSERT_TRUE(CopyFileReplacing(dir.File("source"), dir.File("target")));
    EXPECT_EQ(ReadFile(dir.File("target")), Bytes(200000, 7));
    struct stat info {};
    ASSERT_EQ(stat(dir.File("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"source", "target"}));
}

TEST(ReplacingFiles, AFailedCopyLeavesTheTargetAndNoPartialFile) {
    TempDir dir;
    WriteFile(dir.File("source"), Bytes(100000, 7));
    WriteFile(dir.File("target"), {1, 2, 3});
    // Nothing holds the other end, so an ordinary blocking open for reading would wait forever.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);

    Reason reason;
    EXPECT_FALSE(CopyFileReplacing(dir.File("fifo"), dir.File("target"), &reason));  // never blocks on a FIFO
    EXPECT_EQ(reason.code, ReasonCode::NotRegularFile);
    // For this reason code, numbers[0] carries the file mode of what was found.
    EXPECT_TRUE(S_ISFIFO(reason.numbers[0]));
    EXPECT_FALSE(CopyFileReplacing(dir.File("missing"), dir.File("target"), &reason));
    EXPECT_EQ(reason, Reason::System(ReasonCode::CannotOpen, ENOENT));

    // A full disk in the middle of the copy (a limit on the size of files written).
    bool copied = false;
    {
        // The 100000-byte source is written before the limit starts, and the block ends the limit
        // before the checks; the copy fails about half way.
        const FileSizeLimit limit(50000);
        ASSERT_TRUE(limit.Holds());
        copied = CopyFileReplacing(dir.File("source"), dir.File("target"), &reason);
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(reason, Reason::System(ReasonCode::CannotWrite, EFBIG));
    EXPECT_EQ(ReadFile(dir.File("target")), (Bytes{1, 2, 3}));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"fifo", "source", "target"}));
}

TEST(ReplacingFiles, PublishingWithoutReplacingNeverTakesAnExistingName) {
    TempDir dir;
    WriteFile(dir.File("taken"), {9});
    std::string temporary;
    int error = 0;
    // The caller owns the returned descriptor and has to close it; the name comes back in
    // temporary.
    const int fd = CreateTemporaryBeside(dir.File("taken"), temporary, &error);
    ASSERT_GE(fd, 0);
    close(fd);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(temporary.rfind(dir.Path() + "/.sonfex-", 0), 0u);
    EXPECT_FALSE(PublishFile(temporary, dir.File("taken"), false, &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(ReadFile(dir.File("taken")), (Bytes{9}));
    // Works only because the refused attempt left the temporary in place. Publishing then takes
    // its name away, so the listing holds two files.
    EXPECT_TRUE(PublishFile(temporary, dir.File("free"), false, &error));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"free", "taken"}));
}

}  // namespace
