// sonfex-cli merge: MP3 files joined end to end into a new file, all or
// nothing, MP3 files only, the tags between them left out, as real runs.
#include <sys/stat.h>
#include <unistd.h>

#include "audio/MergeMp3Files.h"
#include "support/CliRun.h"
#include "support/ExtractFixture.h"
#include "support/Mp3Writer.h"
#include "support/NotMp3Files.h"

using namespace testsupport;

namespace extracttest {
namespace {

class CliMerge : public testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes) {
        WriteFile(dir.File(name), bytes);
        return dir.File(name);
    }
    TempDir dir;
};

// The join is the inputs' bytes one after the other, in the order given, and
// the joined files are listed in that order.
TEST_F(CliMerge, JoinsTheInputsEndToEndIntoANewFile) {
    // The first input is larger than the copy buffer, so a chunk ends inside it.
    const Bytes a = Mp3Frames(kMergeChunkSize / 417 + 2, 1), b = Mp3Frames(8, 2), c = Mp3Frames(1, 3);
    const std::vector<std::string> inputs = {Write("a.mp3", a), Write("b c.mp3", b), Write("c.mp3", c)};
    const CliRun run = RunCli(dir, {"merge", dir.File("out.mp3"), inputs[0], inputs[1], inputs[2], inputs[1]});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, inputs[0] + "\n" + inputs[1] + "\n" + inputs[2] + "\n" + inputs[1] + "\n");
    Bytes expected = a;
    for (const Bytes* more : {&b, &c, &b}) Append(expected, *more);
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), expected);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.mp3", "b c.mp3", "c.mp3", "out.mp3"}));
}

// Every refusal and failure: exit 1, its line on stderr, nothing on stdout,
// and the folder as it was (no output, no temporary file, nothing replaced).
TEST_F(CliMerge, RefusesAndFailsWithoutWritingAnything) {
    const std::string a = Write("a.mp3", Mp3Frames(2, 1));
    const std::string taken = Write("taken.mp3", Pattern(7, 9));
    const std::string locked = Write("locked.mp3", Mp3Frames(1, 4));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(symlink("a.mp3", dir.File("link.mp3").c_str()), 0);
    ASSERT_EQ(symlink("nowhere.mp3", dir.File("dangling.mp3").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo.mp3").c_str(), 0644), 0);
    const std::string out = dir.File("out.mp3");
    const std::string nothing = "; nothing was merged into " + out;
    struct Case {
        std::string output;
        std::vector<std::string> inputs;
        std::string line;  // after "sonfex-cli: "
    };
    std::vector<Case> cases = {
        {taken, {a}, taken + ": already exists (a file), not replaced"},
        {dir.File("dangling.mp3"), {a},
         dir.File("dangling.mp3") + ": already exists (a symbolic link to nowhere.mp3, which does not exist), not replaced"},
        {a, {taken, a}, a + ": is one of the inputs (" + a + "), not replaced"},
        {dir.File("link.mp3"), {a}, dir.File("link.mp3") + ": is one of the inputs (" + a + "), not replaced"},
        {out, {a, dir.File("missing.mp3")}, dir.File("missing.mp3") + ": cannot open: No such file or directory" + nothing},
        {out, {a, locked}, locked + ": cannot open: Permission denied" + nothing},
        {out, {dir.File("fifo.mp3"), a}, dir.File("fifo.mp3") + ": not a regular file (a FIFO)" + nothing},
        {dir.File("gone/out.mp3"), {a}, dir.File("gone/out.mp3") + ": cannot write the merged file: No such file or directory"},
    };
    // A file that opens but cannot be read: the program's own memory file
    // reads the unmapped page at offset 0 with an input/output error.
    if (access("/proc/self/mem", R_OK) == 0)
        cases.push_back({out, {a, "/proc/self/mem"}, "/proc/self/mem: cannot read: Input/output error" + nothing});

    const std::vector<std::string> before = dir.List();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> args = {"merge", c.output};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        const CliRun run = RunCli(dir, args, ModesBinding());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "sonfex-cli: " + c.line + "\n");
        EXPECT_EQ(dir.List(), before);
    }
    EXPECT_EQ(ReadFile(taken), Pattern(7, 9));
    EXPECT_EQ(ReadFile(a), Mp3Frames(2, 1));
}

// An input that is no MP3 file fails the merge with its reason; nothing is
// written, whichever place it has among the inputs.
TEST_F(CliMerge, RefusesWhatIsNoMp3File) {
    const std::string a = Write("a.mp3", Mp3Frames(4, 1)), b = Write("b.mp3", Mp3Frames(3, 2));
    const std::string out = dir.File("out.mp3");
    for (const NotMp3File& file : NotMp3Files()) {
        SCOPED_TRACE(file.name);
        const std::string bad = Write("bad name.mp3", file.bytes);
        const std::vector<std::string> before = dir.List();
        for (const std::vector<std::string>& inputs : {std::vector<std::string>{a, bad, b}, {bad, a}}) {
            std::vector<std::string> args = {"merge", out};
            args.insert(args.end(), inputs.begin(), inputs.end());
            const CliRun run = RunCli(dir, args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "sonfex-cli: " + bad + ": " + CliWordsOf(file.refusal) +
                                   "; nothing was merged into " + out + "\n");
            EXPECT_EQ(dir.List(), before);
        }
    }
    // The words, once, as a user reads them.
    Write("notes.mp3", Bytes{'h', 'i', '\n'});
    const CliRun run = RunCli(dir, {"merge", out, a, dir.File("notes.mp3")});
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("notes.mp3") + ": not an MP3 file: it holds no MPEG audio frames; "
                       "nothing was merged into " + out + "\n");
}

// The result is one MP3 file: the first file's leading tag, the frames of
// every file, the last file's trailing tags.
TEST_F(CliMerge, LeavesOutTheTagsBetweenTheFrames) {
    const Bytes id3a = Id3v2Tag(3, "a"), framesA = Mp3Frames(6, 1), endA = Concat({ApeTag("Title", "a"), Id3v1Tag("a")});
    const Bytes id3b = Id3v2Tag(4, "b", 20, true), framesB = Mp3Frames(5, 2), endB = Id3v1Tag("b", true);
    const std::string a = Write("a.mp3", Concat({id3a, framesA, endA}));
    const std::string b = Write("b.mp3", Concat({id3b, framesB, endB}));
    const CliRun run = RunCli(dir, {"merge", dir.File("out.mp3"), a, b, a});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, a + "\n" + b + "\n" + a + "\n");
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), Concat({id3a, framesA, framesB, framesA, endA}));
}

}  // namespace
}  // namespace extracttest
