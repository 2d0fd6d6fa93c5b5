// sonfex-cli where things go wrong or look unusual: each case a real run,
// judged by its exit status, its lines and the files it leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "support/CliRun.h"
#include "support/ExtractFixture.h"
#include "support/DeepFolders.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

// A movie that loads but none of whose sounds can be written is no failed
// movie; the run still fails, and says which sounds.
TEST(CliErrors, OnlyUnwrittenSoundsFailTheRun) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("good.swf"));
    // "<250 x n>.swf" fits in a file name, "<250 x n>_001.wav" does not.
    const std::string stem = dir.File(std::string(250, 'n'));
    TwoSoundMovie().WriteTo(stem + ".swf");
    const CliRun run = RunCli(dir, {"extract", dir.File("good.swf"), stem + ".swf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LineCount(run.out), 2u);
    EXPECT_EQ(run.err, "sonfex-cli: " + stem + "_001.wav: File name too long\n" +
                           "sonfex-cli: " + stem + "_002.mp3: File name too long\n");
}

// Results that never reach their reader fail the run with the reason.
TEST(CliErrors, ResultsThatCannotBeWrittenFailTheRun) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("a.swf"));
    WavSpec spec;
    spec.samples = SinePcm16(1000, 2, 44100);
    WriteFile(dir.File("in.wav"), BuildWav(spec));
    const std::vector<std::vector<std::string>> cases = {
        {"extract", dir.File("a.swf")},
        {"extract", "--json", "--out", dir.File("json"), dir.File("a.swf")},
        {"probe", dir.File("a.swf")},
        {"encode", dir.File("in.wav"), dir.File("out.mp3")},
        {"--help"},
        {"--version"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const CliRun run = RunCli(dir, args, StdoutTo("/dev/full"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "sonfex-cli: cannot write the results: No space left on device\n");
    }
}

// --out names a folder whose parents do not exist yet: all are made.
TEST(CliErrors, ANestedOutputFolderIsMadeAndUsed) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("a.swf"));
    const std::string out = dir.File("x/y/z");
    const CliRun run = RunCli(dir, {"extract", "--out", out, dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, out + "/a_002.mp3\tmp3\t2\t16\t44100\t1152\n" + out + "/a_001.wav\twave\t1\t16\t22050\t8\n");
    EXPECT_TRUE(PathExists(out + "/a_001.wav") && PathExists(out + "/a_002.mp3"));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.swf", "x"}));
}

// A name that is not UTF-8: the JSON line still parses, the stray byte
// shown as U+FFFD; the file itself has the name's own bytes.
TEST(CliErrors, ANameThatIsNotUtf8GivesJsonThatParses) {
    TempDir dir;
    const std::string name = "bad\xFFname";
    const std::string shown = "bad\xEF\xBF\xBDname";  // U+FFFD in UTF-8
    TwoSoundMovie().WriteTo(dir.File(name + ".swf"));
    const CliRun run = RunCli(dir, {"extract", "--json", dir.File(name + ".swf")});
    EXPECT_EQ(run.status, 0);
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["movie"], dir.File(shown + ".swf"));
    EXPECT_EQ(lines[1]["path"], dir.File(shown + "_001.wav"));
    EXPECT_TRUE(PathExists(dir.File(name + "_001.wav")));
}

// An LZMA-compressed movie of well over 64 KiB of compressed data (random
// samples do not compress) gives the same sound as its zlib twin, and that
// sound holds the samples as they were written.
TEST(CliErrors, ALargeZwsMovieGivesTheSameSoundAsItsCwsTwin) {
    TempDir dir;
    std::mt19937 random(20240611);
    Bytes samples(200000);
    for (uint8_t& sample : samples) sample = static_cast<uint8_t>(random());
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(samples)).End();
    movie.WriteTo(dir.File("c.swf"), Compression::Zlib);
    movie.WriteTo(dir.File("z.swf"), Compression::Lzma);
    ASSERT_GT(ReadFile(dir.File("z.swf")).size(), 150000u);

    const CliRun run = RunCli(dir, {"extract", dir.File("c.swf"), dir.File("z.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const Bytes zws = ReadFile(dir.File("z_001.wav"));
    EXPECT_EQ(zws, ReadFile(dir.File("c_001.wav")));
    EXPECT_EQ(WavSamples(zws), samples);
}

// Folders the search cannot list, below the top and at the top: each gets
// its line with the reason (and a JSON object), the run fails, and what
// could be reached is extracted.
TEST(CliErrors, FoldersThatCannotBeListedAreReported) {
    TempDir dir;
    const std::string tree = dir.File("tree");
    for (const std::string& folder : {tree, tree + "/locked"}) ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    TwoSoundMovie().WriteTo(tree + "/a.swf");
    TwoSoundMovie().WriteTo(tree + "/locked/b.swf");
    ASSERT_EQ(chmod((tree + "/locked").c_str(), 0), 0);
    const std::string line = "sonfex-cli: " + tree + "/locked: cannot open the folder: Permission denied\n";

    CliRun run = RunCli(dir, {"extract", tree}, ModesBinding());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, tree + "/a_002.mp3\tmp3\t2\t16\t44100\t1152\n" + tree + "/a_001.wav\twave\t1\t16\t22050\t8\n");
    EXPECT_EQ(run.err, line);

    run = RunCli(dir, {"extract", "--json", tree + "/locked"}, ModesBinding());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(JsonLines(run.out), (std::vector<nlohmann::json>{{{"type", "unlisted"},
                                                                {"folder", tree + "/locked"},
                                                                {"reason", "cannot open the folder: Permission denied"}}}));
    EXPECT_EQ(run.err, line);
}

// A tree whose paths grow past the system's 4096-byte limit is searched to
// its bottom. A movie too deep to be opened by its path is reported with
// the reason, never left out in silence; the others are extracted.
TEST(CliErrors, ATreeDeeperThanTheLongestPathIsSearchedAndNothingLeftOut) {
    TempDir dir;
    const DeepFolders deep(dir.Path(), std::string(200, 'd'), 22);
    deep.Put(1, "top.swf", TwoSoundMovie().Build(false));
    deep.Put(22, "bottom.swf", TwoSoundMovie().Build(false));
    const std::string bottom = deep.PathOf(22) + "/bottom.swf";
    ASSERT_GT(bottom.size(), 4096u);

    const CliRun run = RunCli(dir, {"extract", "--json", "--out", dir.File("out"), dir.Path()});
    EXPECT_EQ(run.status, 1);
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["movie"], deep.PathOf(1) + "/top.swf");
    EXPECT_EQ(lines[1]["movie"], deep.PathOf(1) + "/top.swf");
    EXPECT_EQ(lines[2], (nlohmann::json{{"type", "refused"}, {"movie", bottom}, {"reason", "cannot open: File name too long"}}));
    EXPECT_EQ(run.err, "sonfex-cli: " + bottom + ": cannot open: File name too long\n");
    EXPECT_EQ(ListOf(dir.File("out")), (std::vector<std::string>{"top_001.wav", "top_002.mp3"}));
}

// Both spellings of the valued options, and "--" before a movie whose name
// begins with a dash.
TEST(CliErrors, OptionSpellings) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("-a.swf"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> files;  // in out/
    };
    const Case cases[] = {
        {{"extract", "--jobs=2", "--out=out", "--", "-a.swf"}, 0, {"-a_001.wav", "-a_002.mp3"}},
        {{"extract", "--jobs", "2", "--out", "out", "--", "-a.swf"}, 0, {"-a_001.wav", "-a_002.mp3"}},
        {{"extract", "--out=out", "-a.swf"}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun run = RunCli(dir, c.args, RunningIn(dir.Path()));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(LineCount(run.out), c.files.size());
        EXPECT_EQ(ListOf(dir.File("out")), c.files);
        std::filesystem::remove_all(dir.File("out"));
    }
}

}  // namespace
}  // namespace extracttest
