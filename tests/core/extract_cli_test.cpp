// sonfex-cli run as a program: its output lines, its exit status and its
// progress display. Arguments go straight to the program, no shell between.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "extract_fixture.h"
#include "support/WavWriter.h"

// Each test builds small movies or WAV files in its own temporary folder, starts the built program
// on them through RunCli and compares the exit status, stdout and stderr with exact text or with
// counted lines. RunCli returns only after the program has ended, with its output gathered into a
// CliRun. The terminal test passes one end of a pseudo-terminal as stderr instead, and
// DrainTerminal then reads from the other end what was shown. The statuses expected are 0 for
// success, 1 when an input failed and 2 for wrong usage.
extern char** environ;

using namespace testsupport;

namespace extracttest {
namespace {

// Serves both as argv[0] and as the path to start. posix_spawn does not search PATH, so this has
// to be a path and not a bare name.
const char kCli[] = SONFEX_BINARY_DIR "/cli/sonfex-cli";

struct CliRun {
    // Stays -1 when the program could not be started or was ended by a signal. No exit status is
    // negative, so a test that expects 0, 1 or 2 then fails.
    int status = -1;
    std::string out;
    // Empty when the caller gave its own descriptor for stderr.
    std::string err;
};

// Runs the program with stdout and stderr into files of dir, or stderr onto
// errFd when one is given.
CliRun RunCli(const TempDir& dir, std::vector<std::string> args, int errFd = -1) {
    // The program name must go in before the pointers are taken: argv points into the strings of
    // args, and an insertion afterwards would move them.
    args.insert(args.begin(), kCli);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string outPath = dir.File("cli.out");
    const std::string errPath = dir.File("cli.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A read from stdin meets the end of input at once, so the program cannot wait for the
    // keyboard of whoever runs the tests.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errFd >= 0) {
        // The child gets a duplicate; errFd itself stays open here and is the caller's to close.
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    CliRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kCli, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    // The files are read only after the child has ended, when its output is complete. Files also
    // hold output of any length, where a pipe that nobody reads would fill and block the child.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes out = ReadFile(outPath);
    run.out.assign(out.begin(), out.end());
    if (errFd < 0) {
        const Bytes err = ReadFile(errPath);
        run.err.assign(err.begin(), err.end());
    }
    // Both names go away so that the folder holds only the test's files and the program's results.
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

// A movie with a stream (001, 8 frames of 16-bit mono 22050 Hz) and an MP3
// event sound (002, stereo 44100 Hz, 1152 frames).
SwfWriter TwoSoundMovie() {
    SwfWriter movie;
    // A block of 8 bytes is 4 frames of 16-bit mono, so the two blocks give the 8 frames. The
    // event sound stands between them, which makes it complete while the stream is still open.
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate22k, true, false), 4))
        .Tag(kTagSoundStreamBlock, Pattern(8, 1))
        .Tag(kTagDefineSound, DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, Pattern(9)))
        .Tag(kTagSoundStreamBlock, Pattern(8, 2))
        .End();
    return movie;
}

TEST(Cli, ExtractListsRecordsInProducedOrder) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("a.swf"));
    const CliRun run = RunCli(dir, {"extract", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    // The stream starts first and takes number 001, but its record comes last because it ends
    // after the event sound. The fields are path, kind, channels, bits, rate and frames.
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
    // The count is that of the source sound: 2000 is no multiple of the 1152 frames an MP3 frame
    // holds, so a padded length would show.
    EXPECT_EQ(run.out, dir.File("a_001.mp3") + "\tmp3\t2\t16\t44100\t2000\n");
    EXPECT_FALSE(PathExists(dir.File("a_001.wav")));
}

TEST(Cli, FailedMovieIsNamedOnStderrAndOthersGoOn) {
    TempDir dir;
    // The pattern starts with byte 1, so the file lacks a movie's signature. It comes first to
    // show that a failure does not stop the movies after it.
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
    // A file name may have 255 bytes: 250 + 4 for the movie fits, 250 + 8 for an output does not.
    TwoSoundMovie().WriteTo(stem + ".swf");
    // The length field is the four bytes after the version, lowest first: 100, 0, 0, 0. The array
    // itself has 10 bytes.
    WriteFile(dir.File("short.swf"), Bytes{'F', 'W', 'S', 6, 100, 0, 0, 0, 0x50, 0});
    // No one writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing it.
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
    // Since a tab within the path is escaped, the first real tab ends the path field.
    EXPECT_EQ(run.out.substr(0, run.out.find('\t')), dir.File(escaped + ".swf"));
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File(escaped + "2.swf") + ": cannot open: No such file or directory\n");
    EXPECT_NE(RunCli(dir, {"--help"}).out.find("written as \\t, \\n or \\\\"), std::string::npos);
}

TEST(Cli, ProbePrintsHeaders) {
    TempDir dir;
    // Movie sizes are in twips, 20 to a pixel: 11000 / 20 = 550 and 8000 / 20 = 400.
    SwfWriter().Version(9).Rect(0, 11000, 0, 8000).FrameRate(0, 24).FrameCount(300).Tag(kTagProtect, Pattern(10)).End().WriteTo(dir.File("a.swf"));
    CliRun run = RunCli(dir, {"probe", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("a.swf") + "\t9\t550\t400\t24\t300\n");

    run = RunCli(dir, {"probe", dir.File("missing.swf"), dir.File("a.swf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir.File("a.swf") + "\t9\t550\t400\t24\t300\n");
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

TEST(Cli, BadUsageExits2WithUsage) {
    TempDir dir;
    // The empty list runs the program with its name alone. The others lack an operand, have one
    // too many, or use an unknown command or option.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"convert"}, {"extract"}, {"extract", "--mp3"}, {"extract", "--wav", "a.swf"},
        {"probe"}, {"encode", "a.wav"}, {"encode", "a.wav", "b.mp3", "c"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: sonfex-cli extract [--mp3] MOVIE..."), std::string::npos);
    }
    // Help that was asked for is a result: it goes to stdout with status 0, unlike the usage text
    // after an error.
    const CliRun help = RunCli(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: sonfex-cli extract [--mp3] MOVIE..."), std::string::npos);
    EXPECT_EQ(help.err, "");
}

// What the program wrote to the terminal: a marker written after it ended
// arrives behind all of it.
std::string DrainTerminal(int master, int slave) {
    // The slave end must still be open here, for the marker is written through it.
    const std::string marker = "#end-of-run#";
    if (write(slave, marker.data(), marker.size()) != static_cast<ssize_t>(marker.size())) return "write failed";
    std::string text;
    char buffer[256];
    pollfd pfd{master, POLLIN, 0};
    // A read may return any part of the text, even half the marker, so the search covers all that
    // has been gathered. The wait is at most 10 seconds for each piece.
    while (text.find(marker) == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    const size_t at = text.find(marker);
    // The error texts match none of the callers' expectations, so a failed drain fails the test.
    return at == std::string::npos ? "marker lost" : text.substr(0, at);
}

TEST(Cli, ProgressLineOnlyOnATerminalWithSeveralMovies) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("a.swf"));
    TwoSoundMovie().WriteTo(dir.File("b.swf"));

    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Nothing reads the master end until the program has ended, so what it shows must fit in the
    // terminal's buffer, or the program would block and RunCli would never return.
    const CliRun run = RunCli(dir, {"extract", dir.File("a.swf"), dir.File("b.swf")}, slave);
    const std::string shown = DrainTerminal(master, slave);
    close(slave);
    close(master);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4);
    EXPECT_NE(shown.find("[1/2] a.swf"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[2/2] b.swf"), std::string::npos) << shown;
    // These are four characters: back to the line's start, then the escape sequence that erases to
    // its end.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the line is cleared at the end";

    // Not a terminal, or a single movie: nothing but results.
    EXPECT_EQ(RunCli(dir, {"extract", dir.File("a.swf"), dir.File("b.swf")}).err, "");
    // A new pair, as both ends of the first are closed.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    RunCli(dir, {"probe", dir.File("a.swf")}, slave);
    EXPECT_EQ(DrainTerminal(master, slave), "");
    close(slave);
    close(master);
}

}  // namespace
}  // namespace extracttest
