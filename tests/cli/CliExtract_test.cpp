// sonfex-cli run as a program: its output lines, its exit status and its
// progress display. Arguments go straight to the program, no shell between.

#include <poll.h>
#include <sys/stat.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/CliRun.h"
#include "support/ExtractFixture.h"
#include "files/FindSwfFiles.h"
#include "support/WavWriter.h"

#include <nlohmann/json.hpp>

using namespace testsupport;

namespace extracttest {
namespace {

TEST(Cli, ExtractListsRecordsInProducedOrder) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("a.swf"));
    const CliRun run = RunCli(dir, {"extract", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("a_002.mp3") + "\tmp3\t2\t16\t44100\t1152\n" +
                           dir.File("a_001.wav") + "\twave\t1\t16\t22050\t8\n");
    EXPECT_EQ(run.err, "");
}

TEST(Cli, ExtractWithMp3ConvertsWavFiles) {
    TempDir dir;
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate44k, true, true), 2000,
                                                SinePcm16(2000, 2, 44100)))
        .End();
    movie.WriteTo(dir.File("a.swf"));
    const CliRun run = RunCli(dir, {"extract", "--mp3", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("a_001.mp3") + "\tmp3\t2\t16\t44100\t2000\n");
    EXPECT_FALSE(PathExists(dir.File("a_001.wav")));
}

TEST(Cli, FailedMovieIsNamedOnStderrAndOthersGoOn) {
    TempDir dir;
    WriteFile(dir.File("bad.swf"), Pattern(40));
    TwoSoundMovie().WriteTo(dir.File("b c.swf"));
    const CliRun run = RunCli(dir, {"extract", dir.File("bad.swf"), dir.File("b c.swf"), dir.File("gone.swf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
    EXPECT_NE(run.out.find(dir.File("b c_001.wav")), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2);
    EXPECT_NE(run.err.find(dir.File("bad.swf")), std::string::npos);
    EXPECT_NE(run.err.find(dir.File("gone.swf")), std::string::npos);
}

// A sound that cannot be written gets a line on stderr with its path and the
// system's reason, and the run exits 1; refused movies say why.
TEST(Cli, UnwrittenSoundsAndRefusalsAreReported) {
    TempDir dir;
    // "<250 x n>.swf" fits in a file name, "<250 x n>_001.wav" does not.
    const std::string stem = dir.File(std::string(250, 'n'));
    TwoSoundMovie().WriteTo(stem + ".swf");
    WriteFile(dir.File("short.swf"), Bytes{'F', 'W', 'S', 6, 100, 0, 0, 0, 0x50, 0});
    ASSERT_EQ(mkfifo(dir.File("fifo.swf").c_str(), 0644), 0);
    const CliRun run = RunCli(dir, {"extract", stem + ".swf", dir.File("short.swf"), dir.File("fifo.swf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "sonfex-cli: " + stem + "_001.wav: File name too long\n" +
                           "sonfex-cli: " + stem + "_002.mp3: File name too long\n" +
                           "sonfex-cli: " + dir.File("short.swf") +
                           ": shorter than its header says: the file holds 10 bytes, its header says 100 bytes\n" +
                           "sonfex-cli: " + dir.File("fifo.swf") + ": not a regular file (a FIFO)\n");
}

// Tab, newline and backslash in a path are escaped in results and errors, so
// that every record is one line of tab-separated fields.
TEST(Cli, FieldsAreEscaped) {
    TempDir dir;
    const std::string name = "a\tb\\c\nd";
    const std::string escaped = "a\\tb\\\\c\\nd";
    TwoSoundMovie().WriteTo(dir.File(name + ".swf"));
    CliRun run = RunCli(dir, {"extract", dir.File(name + ".swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File(escaped + "_002.mp3") + "\tmp3\t2\t16\t44100\t1152\n" +
                           dir.File(escaped + "_001.wav") + "\twave\t1\t16\t22050\t8\n");
    run = RunCli(dir, {"probe", dir.File(name + ".swf"), dir.File(name + "2.swf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.substr(0, run.out.find('\t')), dir.File(escaped + ".swf"));
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File(escaped + "2.swf") + ": cannot open: No such file or directory\n");
    EXPECT_NE(RunCli(dir, {"--help"}).out.find("written as \\t, \\n or \\\\"), std::string::npos);
}

TEST(Cli, ProbePrintsHeaders) {
    TempDir dir;
    SwfWriter().Version(9).Rect(0, 11000, 0, 8000).FrameRate(0, 24).FrameCount(300).Tag(kTagProtect, Pattern(10)).End().WriteTo(dir.File("a.swf"));
    CliRun run = RunCli(dir, {"probe", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("a.swf") + "\t9\t550\t400\t24\t300\t0\n");

    run = RunCli(dir, {"probe", dir.File("missing.swf"), dir.File("a.swf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir.File("a.swf") + "\t9\t550\t400\t24\t300\t0\n");
    EXPECT_NE(run.err.find(dir.File("missing.swf")), std::string::npos);
}

TEST(Cli, EncodePrintsFramesAndRate) {
    TempDir dir;
    WavSpec spec;
    spec.channels = 1;
    spec.sampleRate = 22050;
    spec.samples = SinePcm16(3000, 1, 22050);
    WriteFile(dir.File("in.wav"), BuildWav(spec));
    CliRun run = RunCli(dir, {"encode", dir.File("in.wav"), dir.File("out.mp3")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "3000\t22050\n");
    EXPECT_TRUE(PathExists(dir.File("out.mp3")));

    WriteFile(dir.File("bad.wav"), Pattern(50));
    run = RunCli(dir, {"encode", dir.File("bad.wav"), dir.File("bad.mp3")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("bad.wav") + ": cannot encode to " + dir.File("bad.mp3") +
                           ": not a WAV file\n");
}

const char kUsageLine[] =
    "usage: sonfex-cli extract [--mp3 | --flac] [--timeline] [--soundtrack] [--speech] [--embedded]\n"
    "                          [--names] [--lenient] [--jobs N] [--out DIR] [--json] MOVIE|FOLDER...";

TEST(Cli, BadUsageExits2WithUsage) {
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {}, {"convert"}, {"extract"}, {"extract", "--mp3"}, {"extract", "--wav", "a.swf"},
        {"extract", "--jobs", "0", "a.swf"}, {"extract", "--jobs=x", "a.swf"}, {"extract", "--jobs", "-1", "a.swf"},
        {"extract", "--jobs=2000", "a.swf"}, {"extract", "--jobs"}, {"extract", "--out"},
        {"extract", "--out=", "a.swf"}, {"extract", "--json"},
        {"probe"}, {"encode", "a.wav"}, {"encode", "a.wav", "b.mp3", "c"}, {"extract", "-x.swf"},
        {"merge"}, {"merge", "out.mp3"}, {"merge", "--", "out.mp3"}, {"merge", "-f", "out.mp3", "a.mp3"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(kUsageLine), std::string::npos);
    }
    for (const char* option : {"--help", "-h"}) {
        const CliRun help = RunCli(dir, {option});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(kUsageLine), std::string::npos);
        EXPECT_NE(help.out.find("sonfex-cli merge OUT.mp3 IN.mp3..."), std::string::npos);
        for (const char* told : {"--speech", "--lenient", "(status 130, 143, 129)", "SIGPIPE (141)", "\"exportNames\"",
                                 "--embedded", "\"embeddedIn\""}) {
            EXPECT_NE(help.out.find(told), std::string::npos) << told;
        }
        EXPECT_EQ(help.err, "");
    }
}

// --version prints the version the project is built as, nothing else, and
// --help tells of it.
TEST(Cli, VersionPrintsTheProjectVersion) {
    TempDir dir;
    const CliRun run = RunCli(dir, {"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("sonfex-cli ") + SONFEX_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_NE(RunCli(dir, {"--help"}).out.find("sonfex-cli --version\n"), std::string::npos);
}

// What the program wrote to the terminal: a marker written after it ended
// arrives behind all of it.
std::string DrainTerminal(int master, int slave) {
    const std::string marker = "#end-of-run#";
    if (write(slave, marker.data(), marker.size()) != static_cast<ssize_t>(marker.size())) return "write failed";
    std::string text;
    char buffer[256];
    pollfd pfd{master, POLLIN, 0};
    while (text.find(marker) == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    const size_t at = text.find(marker);
    return at == std::string::npos ? "marker lost" : text.substr(0, at);
}

TEST(Cli, ProgressLineOnlyOnATerminalWithSeveralMovies) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("a.swf"));
    TwoSoundMovie().WriteTo(dir.File("b.swf"));

    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const CliRun run = RunCli(dir, {"extract", dir.File("a.swf"), dir.File("b.swf")}, StderrOn(slave));
    const std::string shown = DrainTerminal(master, slave);
    close(slave);
    close(master);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4);
    EXPECT_NE(shown.find("2 of 2 movies, 4 sounds"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the line is cleared at the end";

    // Not a terminal, or a single movie: nothing but results.
    EXPECT_EQ(RunCli(dir, {"extract", dir.File("a.swf"), dir.File("b.swf")}).err, "");
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    RunCli(dir, {"probe", dir.File("a.swf")}, StderrOn(slave));
    EXPECT_EQ(DrainTerminal(master, slave), "");
    close(slave);
    close(master);
}

// The lines of a run with the folder prefix taken out, so that runs into
// different folders compare.
std::string WithoutPrefix(std::string text, const std::string& prefix) {
    for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
    return text;
}

// A tree of movies: two of the same name in different folders, a folder
// whose name ends in .swf, and a file that is no movie.
struct MovieTree {
    TempDir root;
    MovieTree() {
        mkdir(root.File("sub").c_str(), 0755);
        mkdir(root.File("sub/deeper.swf").c_str(), 0755);
        TwoSoundMovie().WriteTo(root.File("a.swf"));
        TwoSoundMovie().WriteTo(root.File("sub/a.swf"));
        TwoSoundMovie().WriteTo(root.File("sub/B.SWF"));
        TwoSoundMovie().WriteTo(root.File("sub/deeper.swf/c.swf"));
        WriteFile(root.File("notes.txt"), Pattern(10));
    }
};

// A folder stands for its movies in the order of the main window's folder
// search; --out puts every sound into one folder, and a second movie of the
// same name takes the next free numbers.
TEST(CliBulk, FoldersInSearchOrderIntoOneOutputFolder) {
    MovieTree tree;
    TempDir out;
    std::vector<std::string> order;
    FindSwfFiles(tree.root.Path(), order);
    ASSERT_EQ(order.size(), 4u);

    const CliRun run = RunCli(out, {"extract", "--jobs", "1", "--out", out.File("sounds"), tree.root.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Numbers are taken name by name: the second a.swf finds a_001.wav and
    // a_002.mp3 taken, so its stream becomes a_002.wav and its event sound
    // a_003.mp3.
    std::string expected;
    bool secondA = false;
    for (const std::string& movie : order) {
        const std::string name = movie.substr(movie.rfind('/') + 1);
        const std::string base = out.File("sounds/") + name.substr(0, name.size() - 4);
        const bool shifted = name == "a.swf" && secondA;
        if (name == "a.swf") secondA = true;
        expected += base + (shifted ? "_003" : "_002") + ".mp3\tmp3\t2\t16\t44100\t1152\n";
        expected += base + (shifted ? "_002" : "_001") + ".wav\twave\t1\t16\t22050\t8\n";
    }
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(ListOf(out.File("sounds")).size(), 8u);
    // Nothing was written beside the movies.
    EXPECT_EQ(tree.root.List(), (std::vector<std::string>{"a.swf", "notes.txt", "sub"}));
}

// Movies of the same name converted to MP3 into one folder: each output
// takes a number whose WAV and MP3 names are both free, so every sound ends
// as MP3.
TEST(CliBulk, SameNamesConvertedIntoOneFolderAllBecomeMp3) {
    MovieTree tree;
    TempDir out;
    const CliRun run = RunCli(out, {"extract", "--mp3", "--jobs", "1", "--out", out.File("sounds"), tree.root.Path()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ListOf(out.File("sounds")), (std::vector<std::string>{"B_001.mp3", "B_002.mp3", "a_001.mp3", "a_002.mp3",
                                                                      "a_003.mp3", "a_004.mp3", "c_001.mp3", "c_002.mp3"}));
}

// Several jobs give the same files and the same output, in input order, as
// one job.
TEST(CliBulk, JobsChangeNothingButTheSpeed) {
    TempDir in, out;
    std::vector<std::string> args = {"extract", "--mp3", "--jobs", "1", "--out", out.File("one")};
    for (int i = 0; i < 12; ++i) {
        SwfWriter movie;
        movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate22k, true, false), 3000 + 500 * i,
                                                    SinePcm16(3000 + 500 * i, 1, 22050, 200.0 + 50 * i)))
            .Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate11k, false, false), 10))
            .Tag(kTagSoundStreamBlock, Pattern(10 + i, static_cast<uint8_t>(i)))
            .End();
        movie.WriteTo(in.File("m" + std::to_string(i) + ".swf"));
        args.push_back(in.File("m" + std::to_string(i) + ".swf"));
    }
    args.push_back(in.File("missing.swf"));
    const CliRun one = RunCli(out, args);
    args[3] = "4";
    args[5] = out.File("four");
    const CliRun four = RunCli(out, args);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(four.status, 1);
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 24);
    EXPECT_EQ(WithoutPrefix(four.out, out.File("four")), WithoutPrefix(one.out, out.File("one")));
    EXPECT_EQ(four.err, one.err);
    const std::vector<std::string> names = ListOf(out.File("one"));
    ASSERT_EQ(ListOf(out.File("four")), names);
    for (const std::string& name : names) {
        EXPECT_EQ(ReadFile(out.File("four/" + name)), ReadFile(out.File("one/" + name))) << name;
    }
}

// Where no thread can be started, the run goes on in one job after one note
// that says so, and gives the files and lines of --jobs 1.
TEST(CliBulk, WithoutThreadsTheRunGoesOnInOneJob) {
    TempDir in, out;
    std::vector<std::string> args = {"extract", "--mp3", "--jobs", "1", "--out", out.File("one")};
    for (const char* name : {"a", "b", "c"}) {
        SwfWriter()
            .Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate22k, true, false), 3000,
                                                  SinePcm16(3000, 1, 22050, 300.0)))
            .End()
            .WriteTo(in.File(std::string(name) + ".swf"));
        args.push_back(in.File(std::string(name) + ".swf"));
    }
    const CliRun one = RunCli(out, args);
    ASSERT_EQ(one.status, 0);
    args[3] = "3";
    args[5] = out.File("none");
    // Under AddressSanitizer its runtime need not come first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanBefore = asan ? asan : "";
    setenv("ASAN_OPTIONS", (asanBefore + ":verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", SONFEX_NO_THREADS_PRELOAD, 1);
    const CliRun none = RunCli(out, args);
    unsetenv("LD_PRELOAD");
    if (asan) setenv("ASAN_OPTIONS", asanBefore.c_str(), 1); else unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, std::string("sonfex-cli: started 1 of 3 jobs, the system would not start more (") +
                            std::strerror(EAGAIN) + "); the run goes on with 1\n");
    EXPECT_EQ(WithoutPrefix(none.out, out.File("none")), WithoutPrefix(one.out, out.File("one")));
    const std::vector<std::string> names = ListOf(out.File("one"));
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(ListOf(out.File("none")), names);
    for (const std::string& name : names)
        EXPECT_EQ(ReadFile(out.File("none/" + name)), ReadFile(out.File("one/" + name))) << name;
}

// JSON Lines that parse, whatever the names hold: one object per sound, per
// unwritten sound and per refused movie.
TEST(CliBulk, JsonLinesParse) {
    TempDir dir;
    const std::string odd = "t\tq\"b\\n\nü音";
    TwoSoundMovie().WriteTo(dir.File(odd + ".swf"));
    WriteFile(dir.File(odd + "_002.mp3"), Pattern(4));  // the event sound goes on to 003
    WriteFile(dir.File("bad.swf"), Pattern(30));
    // "<250 x l>_001.wav" is a name too long for the file system.
    const std::string longStem = dir.File(std::string(250, 'l'));
    TwoSoundMovie().WriteTo(longStem + ".swf");
    const CliRun run = RunCli(dir, {"extract", "--json", "--mp3", dir.File(odd + ".swf"), dir.File("bad.swf"), longStem + ".swf"});
    EXPECT_EQ(run.status, 1);

    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    const std::vector<nlohmann::json> expected = {
        {{"type", "sound"}, {"movie", dir.File(odd + ".swf")}, {"path", dir.File(odd + "_003.mp3")}, {"format", "mp3"},
         {"channels", 2}, {"bitsPerSample", 16}, {"sampleRate", 44100}, {"sampleFrames", 1152}, {"codec", "mp3"},
         {"kind", "event"}, {"characterId", 1}, {"timeline", 0}, {"exportNames", nlohmann::json::array()},
         {"starts", nlohmann::json::array()}, {"buttons", nlohmann::json::array()}},
        {{"type", "sound"}, {"movie", dir.File(odd + ".swf")}, {"path", dir.File(odd + "_001.mp3")}, {"format", "mp3"},
         {"channels", 1}, {"bitsPerSample", 16}, {"sampleRate", 22050}, {"sampleFrames", 8}, {"codec", "pcm"},
         {"kind", "stream"}, {"timeline", 0}, {"exportNames", nlohmann::json::array()}, {"startFrame", 0},
         {"startSeconds", 0.0}},
        {{"type", "refused"}, {"movie", dir.File("bad.swf")}, {"reason", "not a SWF movie"}},
        {{"type", "unwritten"}, {"movie", longStem + ".swf"}, {"path", longStem + "_001.wav"}, {"reason", "File name too long"}},
        {{"type", "unwritten"}, {"movie", longStem + ".swf"}, {"path", longStem + "_002.mp3"}, {"reason", "File name too long"}},
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3);
}

// LZMA-compressed movies are extracted like zlib-compressed ones.
TEST(CliBulk, ZwsMoviesExtractLikeCws) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("c.swf"), Compression::Zlib);
    TwoSoundMovie().WriteTo(dir.File("z.swf"), Compression::Lzma);
    const CliRun run = RunCli(dir, {"extract", dir.File("c.swf"), dir.File("z.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(dir.File("z_001.wav")), ReadFile(dir.File("c_001.wav")));
    EXPECT_EQ(ReadFile(dir.File("z_002.mp3")), ReadFile(dir.File("c_002.mp3")));
    const size_t half = run.out.find('\n', run.out.find('\n') + 1) + 1;
    EXPECT_EQ(WithoutPrefix(run.out.substr(half), dir.File("z_")), WithoutPrefix(run.out.substr(0, half), dir.File("c_")));
}

// An output folder that cannot be made ends the run before any movie, and
// the message says what stands in the way.
TEST(CliBulk, UnusableOutputFolderFails) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("a.swf"));
    WriteFile(dir.File("file"), Pattern(3));
    ASSERT_EQ(symlink("nowhere", dir.File("dangling").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("readonly").c_str(), 0555), 0);
    struct Case {
        std::string out;
        std::string reason;
    };
    const Case cases[] = {
        {dir.File("file/sounds"), dir.File("file") + " is a file"},
        {dir.File("file"), "it is a file"},
        {dir.File("dangling"), "it is a symbolic link to nowhere, which does not exist"},
        {dir.File("dangling/sounds"), dir.File("dangling") + " is a symbolic link to nowhere, which does not exist"},
        {dir.File("readonly/sounds"), "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const CliRun run = RunCli(dir, {"extract", "--out", c.out, dir.File("a.swf")}, ModesBinding());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "sonfex-cli: " + c.out + ": cannot use it as the output folder: " + c.reason + "\n");
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.swf", "dangling", "file", "readonly"}));
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("readonly")));
    }
}

}  // namespace
}  // namespace extracttest
