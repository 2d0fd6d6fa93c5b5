// Joining MP3 files end to end: what is skipped, what is refused, which tags
// are left out, what fails the join, and that a failed join leaves no file
// behind and no replaced file damaged.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/MergeMp3Files.h"
#include "support/Bytes.h"
#include "support/Mp3Writer.h"
#include "support/NotMp3Files.h"
#include "support/Reasons.h"

using namespace testsupport;

namespace {

// MPEG audio frames, at least size bytes of them.
Bytes Filler(size_t size, uint8_t seed) { return Mp3Frames((size + 416) / 417, seed); }

class JoinTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        WriteFile(dir.File(name), bytes);
        return dir.File(name);
    }
    TempDir dir;
};

TEST_F(JoinTest, FilesLargerThanTheBufferJoinWhole) {
    // Sizes around the chunk size, so that chunk ends fall inside and between files.
    const Bytes a = Filler(kMergeChunkSize + 1, 1), b = Filler(kMergeChunkSize - 1000, 2), c = Filler(1, 3);
    ASSERT_GT(a.size(), kMergeChunkSize);
    const std::vector<std::string> inputs = {Write("a.mp3", a), Write("b.mp3", b), Write("c.mp3", c)};
    const Mp3JoinResult result = JoinMp3Files(inputs, dir.File("out.mp3"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.joined, 3);
    EXPECT_EQ(result.error, 0);
    Bytes expected = a;
    testsupport::Append(expected, b);
    testsupport::Append(expected, c);
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), expected);
}

TEST_F(JoinTest, WhatCannotBeOpenedAsAFileIsSkipped) {
    const Bytes a = Filler(500, 1), b = Filler(700, 2);
    ASSERT_EQ(mkfifo(dir.File("fifo.mp3").c_str(), 0600), 0);  // would block a reader
    ASSERT_EQ(mkdir(dir.File("folder.mp3").c_str(), 0700), 0);
    ASSERT_EQ(symlink("nowhere.mp3", dir.File("dangling.mp3").c_str()), 0);
    const std::vector<std::string> inputs = {Write("a.mp3", a), dir.File("missing.mp3"), dir.File("fifo.mp3"),
                                             dir.File("folder.mp3"), dir.File("dangling.mp3"), Write("b.mp3", b)};
    const Mp3JoinResult result = JoinMp3Files(inputs, dir.File("out.mp3"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.joined, 2);
    EXPECT_EQ(result.skipped, std::vector<std::string>(inputs.begin() + 1, inputs.end() - 1));
    Bytes expected = a;
    testsupport::Append(expected, b);
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), expected);
}

TEST_F(JoinTest, NothingToJoinGivesAnEmptyFile) {
    const Mp3JoinResult result = JoinMp3Files({dir.File("missing.mp3")}, dir.File("out.mp3"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.joined, 0);
    EXPECT_TRUE(ReadFile(dir.File("out.mp3")).empty());
}

// A file that opens but cannot be read: the process's own memory file reads
// the unmapped page at offset 0 with an input/output error.
TEST_F(JoinTest, AReadErrorFailsTheJoinAndKeepsTheOldFile) {
    const std::string unreadable = "/proc/self/mem";
    if (access(unreadable.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << unreadable << " here";
    const std::vector<std::string> inputs = {Write("a.mp3", Filler(300000, 1)), unreadable};
    const Bytes old = {'o', 'l', 'd'};
    const std::string output = Write("out.mp3", old);
    const Mp3JoinResult result = JoinMp3Files(inputs, output);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.joined, 0);
    EXPECT_EQ(result.error, EIO);
    EXPECT_EQ(result.failedInput, unreadable);
    EXPECT_EQ(ReadFile(output), old);
    EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "out.mp3"}));
}

TEST_F(JoinTest, TheReplacedFileKeepsItsPermissionsAndANewFileFollowsTheUmask) {
    const std::vector<std::string> inputs = {Write("a.mp3", Filler(10, 1))};
    const std::string existing = Write("existing.mp3", {'o', 'l', 'd'});
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
    ASSERT_TRUE(JoinMp3Files(inputs, existing).ok);
    struct stat info {};
    ASSERT_EQ(stat(existing.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const mode_t mask = umask(027);
    const bool ok = JoinMp3Files(inputs, dir.File("new.mp3")).ok;
    umask(mask);
    ASSERT_TRUE(ok);
    ASSERT_EQ(stat(dir.File("new.mp3").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(JoinTest, AnOutputThatIsALinkIsReplacedNotFollowed) {
    const Bytes target = {'k', 'e', 'e', 'p'};
    Write("target.mp3", target);
    ASSERT_EQ(symlink("target.mp3", dir.File("link.mp3").c_str()), 0);
    const Bytes a = Filler(10, 1);
    ASSERT_TRUE(JoinMp3Files({Write("a.mp3", a)}, dir.File("link.mp3")).ok);
    struct stat info {};
    ASSERT_EQ(lstat(dir.File("link.mp3").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadFile(dir.File("link.mp3")), a);
    EXPECT_EQ(ReadFile(dir.File("target.mp3")), target);
}

TEST_F(JoinTest, AnOutputThatCannotBeNamedFails) {
    const std::vector<std::string> inputs = {Write("a.mp3", Filler(10, 1))};
    struct Case {
        std::string output;
        int error;
    };
    const Case cases[] = {
        {dir.File("gone/out.mp3"), ENOENT},
        {dir.File("a.mp3/out.mp3"), ENOTDIR},
        {"", EISDIR},
        {dir.Path() + "/", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const Mp3JoinResult result = JoinMp3Files(inputs, c.output);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.failedInput.empty());
    }
    ASSERT_EQ(mkdir(dir.File("folder.mp3").c_str(), 0700), 0);
    EXPECT_FALSE(JoinMp3Files(inputs, dir.File("folder.mp3")).ok);  // a folder is not replaced
    EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "folder.mp3"}));
}

// For scripts: an input that cannot be opened fails the whole join with its
// reason, and nothing is written.
TEST_F(JoinTest, AnUnopenedInputCanFailTheJoin) {
    ASSERT_EQ(mkfifo(dir.File("fifo.mp3").c_str(), 0600), 0);
    struct Case {
        std::string input;
        Reason reason;
    };
    const Case cases[] = {
        {dir.File("missing.mp3"), Reason::System(ReasonCode::CannotOpen, ENOENT)},
        {dir.File("fifo.mp3"), Reason::Numbers(ReasonCode::NotRegularFile, S_IFIFO | 0600)},
    };
    const std::string a = Write("a.mp3", Filler(10, 1));
    Mp3JoinOptions options;
    options.failOnUnopenedInput = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Mp3JoinResult result = JoinMp3Files({a, c.input}, dir.File("out.mp3"), options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.joined, 0);
        EXPECT_NE(result.error, 0);
        EXPECT_EQ(result.failedInput, c.input);
        EXPECT_EQ(result.inputReason, c.reason);
        EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "fifo.mp3"}));
    }
}

// Without replacing, whatever stands at the output's name stays as it is.
TEST_F(JoinTest, AnOutputThatMustNotBeReplacedIsKept) {
    const std::string a = Write("a.mp3", Filler(10, 1));
    const Bytes old = {'o', 'l', 'd'};
    const std::string taken = Write("taken.mp3", old);
    ASSERT_EQ(symlink("nowhere.mp3", dir.File("dangling.mp3").c_str()), 0);
    Mp3JoinOptions options;
    options.replaceOutput = false;
    for (const std::string& output : {taken, dir.File("dangling.mp3")}) {
        SCOPED_TRACE(output);
        const Mp3JoinResult result = JoinMp3Files({a}, output, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, EEXIST);
    }
    EXPECT_EQ(ReadFile(taken), old);
    EXPECT_EQ(dir.List(), std::vector<std::string>({"a.mp3", "dangling.mp3", "taken.mp3"}));
    ASSERT_TRUE(JoinMp3Files({a}, dir.File("new.mp3"), options).ok);
    EXPECT_EQ(ReadFile(dir.File("new.mp3")), Filler(10, 1));
}

// What is no MP3 file fails the whole join, wherever it stands among the
// inputs: its reason, and nothing written, nothing replaced.
TEST_F(JoinTest, AnInputThatIsNoMp3FileIsRefusedAndNothingIsWritten) {
    const std::string a = Write("a.mp3", Filler(3000, 1)), b = Write("b.mp3", Filler(2000, 2));
    const Bytes old = {'o', 'l', 'd'};
    const std::string output = Write("out.mp3", old);
    for (const NotMp3File& file : NotMp3Files()) {
        SCOPED_TRACE(file.name);
        const std::string bad = Write("bad.mp3", file.bytes);
        const std::vector<std::string> before = dir.List();
        for (const std::vector<std::string>& inputs : {std::vector<std::string>{a, bad, b}, {bad, a}, {a, bad}, {bad}}) {
            const Mp3JoinResult result = JoinMp3Files(inputs, output);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.joined, 0);
            EXPECT_EQ(result.error, 0);
            EXPECT_EQ(result.failedInput, bad);
            EXPECT_EQ(result.inputReason, Reason(file.refusal));
            EXPECT_EQ(ReadFile(output), old);
            EXPECT_EQ(dir.List(), before);
        }
    }
    // A file whose size says nothing (of /proc) is read to tell what it holds.
    if (access("/proc/self/status", R_OK) == 0) {
        EXPECT_EQ(JoinMp3Files({a, "/proc/self/status"}, output).inputReason.code, ReasonCode::NoMpegFrames);
    }
}

// The tags of the inputs do not end up between the frames: the result has
// the first file's leading tag, every file's frames, the last file's
// trailing tags.
TEST_F(JoinTest, TagsBetweenTheFramesAreLeftOut) {
    const Bytes id3a = Id3v2Tag(3, "first"), id3b = Id3v2Tag(4, "second", 40, true), id3c = Id3v2Tag(3, "third");
    const Bytes framesA = Mp3Frames(7, 1), framesB = Mp3Frames(5, 2, kMpeg2Layer3), framesC = Mp3Frames(9, 3);
    const Bytes endA = Id3v1Tag("first");
    const Bytes endB = Concat({ApeTag("Title", "second"), Id3v1Tag("second", true)});
    const Bytes endC = Concat({Lyrics3v2Tag("la la"), ApeTag("Title", "third", 1000, false), Id3v1Tag("third")});
    const std::string a = Write("a.mp3", Concat({id3a, framesA, endA}));
    const std::string b = Write("b.mp3", Concat({id3b, framesB, endB}));
    const std::string c = Write("c.mp3", Concat({id3c, framesC, endC}));
    const std::string plain = Write("plain.mp3", framesB);
    const std::string gone = dir.File("gone.mp3");

    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        Bytes expected;
    };
    const Case cases[] = {
        {"three tagged files", {a, b, c}, Concat({id3a, framesA, framesB, framesC, endC})},
        {"in another order", {c, a, b}, Concat({id3c, framesC, framesA, framesB, endB})},
        {"one file stays whole", {b}, Concat({id3b, framesB, endB})},
        {"the same file twice", {a, a}, Concat({id3a, framesA, framesA, endA})},
        {"between untagged files", {plain, b, plain}, Concat({framesB, framesB, framesB})},
        // The first and the last file joined keep their tags when the files
        // listed before and after them cannot be opened.
        {"first and last missing", {gone, a, b, gone}, Concat({id3a, framesA, framesB, endB})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mp3JoinResult result = JoinMp3Files(c.inputs, dir.File("out.mp3"));
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(ReadFile(dir.File("out.mp3")), c.expected);
    }
}

// Tags larger than the copy buffer, at the start and at the end, are found
// and left out all the same.
TEST_F(JoinTest, TagsLargerThanTheBufferAreLeftOutToo) {
    const Bytes bigStart = Concat({Id3v2Tag(3, "cover", kMergeChunkSize + 100), Id3v2Tag(4, "second tag")});
    const Bytes bigEnd = Concat({Lyrics3v2Tag(std::string(90000, 'l')), ApeTag("Cover Art (Front)", std::string(kMergeChunkSize * 2, 'c')),
                                 Id3v1Tag("end")});
    const Bytes framesA = Filler(kMergeChunkSize / 2, 1), framesB = Filler(kMergeChunkSize + 5000, 2);
    const std::string a = Write("a.mp3", Concat({framesA, bigEnd}));
    const std::string b = Write("b.mp3", Concat({bigStart, framesB, bigEnd}));
    const std::string c = Write("c.mp3", Concat({bigStart, framesA}));
    ASSERT_TRUE(JoinMp3Files({a, b, c}, dir.File("out.mp3")).ok);
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), Concat({framesA, framesB, framesA}));
    // Tags and no frames between them.
    const std::string tagsOnly = Write("tags.mp3", Concat({bigStart, bigEnd}));
    const Mp3JoinResult result = JoinMp3Files({a, tagsOnly}, dir.File("out.mp3"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.inputReason.code, ReasonCode::NoMpegFramesAfterTag);
}

}  // namespace
