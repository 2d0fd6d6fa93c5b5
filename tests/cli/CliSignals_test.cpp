// sonfex-cli ended or hindered from outside: a file-size limit, SIGINT,
// SIGTERM, SIGKILL, a reader that closes its end of the pipe, and SIGHUP
// when it was started with SIGHUP ignored (nohup). Whatever
// happens, no file that is not whole ever stands under a real name, and the
// hidden temporary files are gone (except after SIGKILL, which cannot be
// caught).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <thread>

#include "support/ExtractFixture.h"
#include "support/PauseHandshake.h"
#include "support/WavWriter.h"
#include "support/WindowProgram.h"

using namespace testsupport;

namespace extracttest {
namespace {

const char kCli[] = SONFEX_BINARY_DIR "/cli/sonfex-cli";

// Starts the program with stdout onto outFd and stderr into errPath, its
// files limited to fileSizeLimit bytes.
pid_t Start(std::vector<std::string> args, int outFd, const std::string& errPath,
            rlim_t fileSizeLimit = RLIM_INFINITY) {
    args.insert(args.begin(), kCli);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || err < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
            dup2(err, STDERR_FILENO) < 0) {
            _exit(126);
        }
        execv(kCli, argv.data());
        _exit(127);
    }
    return pid;
}

// How the program ended: "exit N", or "signal N" (a caught signal ends it
// by that same signal, once the temporary files are gone, so that a shell
// or a script sees it was interrupted).
std::string Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "lost";
    return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                             : "signal " + std::to_string(WTERMSIG(status));
}

std::string Exit(int code) { return "exit " + std::to_string(code); }
std::string KilledBy(int number) { return "signal " + std::to_string(number); }

std::string Text(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

bool IsTemporary(const std::string& name) {
    return name.rfind(".sonfex-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp";
}

class CliInterrupted : public testing::Test {
protected:
    // Names in the output folder.
    std::vector<std::string> Written() const { return out.List(); }

    // Every file under a real name in the output folder is one of the files
    // expected, whole; hidden temporary files are counted, not checked.
    int CheckWrittenFiles(const std::map<std::string, Bytes>& whole) const {
        int temporaries = 0;
        for (const std::string& name : Written()) {
            if (IsTemporary(name)) {
                ++temporaries;
                continue;
            }
            const auto it = whole.find(name);
            if (it == whole.end()) {
                ADD_FAILURE() << "unexpected file " << name;
            } else {
                EXPECT_TRUE(ReadFile(out.File(name)) == it->second) << name << " is not whole";
            }
        }
        return temporaries;
    }

    // Waits until a hidden temporary file stands in the output folder
    // (and, when given, the file name), so that the program is in the
    // middle of writing.
    bool WaitForWriting(const std::string& name = {}) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            bool temporary = false, named = name.empty();
            for (const std::string& entry : Written()) {
                temporary = temporary || IsTemporary(entry);
                named = named || entry == name;
            }
            if (temporary && named) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    TempDir in, out;
    const std::string errPath = in.File("stderr");
};

// Movies of a 4 MB stream of 16-bit stereo PCM, linked under `count` names;
// each gives NAME_001.wav.
std::map<std::string, Bytes> StreamMovies(const TempDir& dir, int count, std::vector<std::string>& paths) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, true), 3675));
    Bytes samples;
    for (int i = 0; i < 280; ++i) {
        const Bytes block = Pattern(14700, static_cast<uint8_t>(i));
        movie.Tag(kTagSoundStreamBlock, block);
        Append(samples, block);
    }
    WavSpec wav;
    wav.samples = samples;
    const Bytes whole = BuildWav(wav);
    movie.End().WriteTo(dir.File("m00.swf"));
    std::map<std::string, Bytes> files;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%02d", i);
        if (i > 0) link(dir.File("m00.swf").c_str(), dir.File(std::string(name) + ".swf").c_str());
        paths.push_back(dir.File(std::string(name) + ".swf"));
        files[std::string(name) + "_001.wav"] = whole;
    }
    return files;
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalDuringExtraction : public CliInterrupted, public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringExtraction, RemovesTemporariesAndLeavesOnlyWholeFiles) {
    std::vector<std::string> movies;
    const std::map<std::string, Bytes> whole = StreamMovies(in, 40, movies);
    std::vector<std::string> args = {"extract", "--jobs", "2", "--out", out.Path()};
    args.insert(args.end(), movies.begin(), movies.end());
    const int devNull = open("/dev/null", O_WRONLY);
    const pid_t pid = Start(args, devNull, errPath);
    close(devNull);
    ASSERT_TRUE(WaitForWriting());
    kill(pid, GetParam().signal);
    EXPECT_EQ(Wait(pid), KilledBy(GetParam().signal));

    const int temporaries = CheckWrittenFiles(whole);
    if (GetParam().signal == SIGKILL) {
        EXPECT_LE(temporaries, 2);  // one a job, at most
    } else {
        EXPECT_EQ(temporaries, 0);
        EXPECT_EQ(Text(errPath), "");
    }
    EXPECT_LT(Written().size(), whole.size());
}

const SignalCase kCaught[] = {{"Interrupt", SIGINT}, {"Terminate", SIGTERM}, {"HangUp", SIGHUP}};
std::string SignalName(const testing::TestParamInfo<SignalCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Caught, SignalDuringExtraction, testing::ValuesIn(kCaught), SignalName);
INSTANTIATE_TEST_SUITE_P(Uncaught, SignalDuringExtraction, testing::Values(SignalCase{"Kill", SIGKILL}), SignalName);

using SignalDuringMp3Pass = SignalDuringExtraction;

// During the MP3 pass: the WAV file is whole under its name and stays; the
// MP3 being encoded never appears.
TEST_P(SignalDuringMp3Pass, KeepsTheWav) {
    WavSpec spec;
    spec.samples = SinePcm16(44100 * 20, 2, 44100);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate44k, true, true), 44100 * 20,
                                                spec.samples))
        .End()
        .WriteTo(in.File("a.swf"));
    const int devNull = open("/dev/null", O_WRONLY);
    const pid_t pid = Start({"extract", "--mp3", "--out", out.Path(), in.File("a.swf")}, devNull, errPath);
    close(devNull);
    ASSERT_TRUE(WaitForWriting("a_001.wav"));
    kill(pid, GetParam().signal);
    EXPECT_EQ(Wait(pid), KilledBy(GetParam().signal));
    EXPECT_EQ(CheckWrittenFiles({{"a_001.wav", BuildWav(spec)}}), 0);
    EXPECT_EQ(Written(), std::vector<std::string>{"a_001.wav"});
}

INSTANTIATE_TEST_SUITE_P(Caught, SignalDuringMp3Pass, testing::ValuesIn(kCaught), SignalName);

using SignalDuringFlacPass = SignalDuringExtraction;

// A signal during the FLAC pass, sent while the program stands where it
// makes the FLAC file's hidden file (which holds the lock that ending by the
// signal takes, so the signal is acted on once that file is made): what
// stays is whole, the WAV file or, once it stands, its FLAC file, and no
// hidden file.
TEST_P(SignalDuringFlacPass, LeavesTheWavOrItsFlacWhole) {
    WavSpec spec;
    spec.samples = SinePcm16(44100 * 10, 2, 44100);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate44k, true, true), 44100 * 10,
                                                spec.samples))
        .End()
        .WriteTo(in.File("a.swf"));
    TempDir done;
    const ProgramEnd whole =
        WaitForProgram(StartProgram(kCli, {}, errPath, {"extract", "--flac", "--out", done.Path(), in.File("a.swf")}));
    ASSERT_TRUE(whole.exited && whole.status == 0) << whole.err;
    const std::map<std::string, Bytes> files = {{"a_001.wav", BuildWav(spec)},
                                                {"a_001.flac", ReadFile(done.File("a_001.flac"))}};

    TempDir fifos;
    const PauseHandshake pause(fifos);
    ASSERT_TRUE(pause.Ready());
    // Past the first hidden file, the WAV file's.
    const std::vector<std::string> env = pause.Environment(SONFEX_PAUSE_PRELOAD, {"SONFEX_TEST_PAUSE_AFTER=1"});
    const StartedProgram started =
        StartProgram(kCli, env, errPath, {"extract", "--flac", "--out", out.Path(), in.File("a.swf")});
    ASSERT_TRUE(pause.WaitUntilPaused(started.pid));
    kill(started.pid, GetParam().signal);
    ASSERT_TRUE(pause.LetGo());
    const ProgramEnd end = WaitForProgram(started);
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.status, GetParam().signal);
    EXPECT_EQ(CheckWrittenFiles(files), 0);
    EXPECT_FALSE(Written().empty());
}

INSTANTIATE_TEST_SUITE_P(Caught, SignalDuringFlacPass, testing::ValuesIn(kCaught), SignalName);

// A reader that has gone: the run stops at the next results it writes,
// quietly, by SIGPIPE.
TEST_F(CliInterrupted, ClosedPipeStopsTheRun) {
    std::vector<std::string> movies;
    const std::map<std::string, Bytes> whole = StreamMovies(in, 40, movies);
    std::vector<std::string> args = {"extract", "--jobs", "1", "--out", out.Path()};
    args.insert(args.end(), movies.begin(), movies.end());
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);  // the read end stays out of the program
    const pid_t pid = Start(args, pipeFds[1], errPath);
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_EQ(Wait(pid), KilledBy(SIGPIPE));
    EXPECT_EQ(Text(errPath), "");
    EXPECT_EQ(CheckWrittenFiles(whole), 0);
    EXPECT_LT(Written().size(), whole.size());
}

// Under a file-size limit a write too large fails (instead of SIGXFSZ ending
// the program): the sound is reported, nothing of it stays, and the next
// movie is extracted.
TEST_F(CliInterrupted, FileSizeLimitIsReportedAndTheRunGoesOn) {
    std::vector<std::string> movies;
    StreamMovies(in, 1, movies);
    const Bytes samples = Pattern(1000, 4);
    SwfWriter small;
    small.Tag(kTagDefineSound, Pcm8Sound(samples)).End().WriteTo(in.File("small.swf"));
    movies.push_back(in.File("small.swf"));
    std::vector<std::string> args = {"extract", "--out", out.Path()};
    args.insert(args.end(), movies.begin(), movies.end());
    const std::string outPath = in.File("stdout");
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = Start(args, outFd, errPath, 1000000);
    close(outFd);

    EXPECT_EQ(Wait(pid), Exit(1));
    EXPECT_EQ(Text(errPath), "sonfex-cli: " + out.File("m00_001.wav") + ": File too large\n");
    EXPECT_EQ(Text(outPath), out.File("small_001.wav") + "\twave\t1\t8\t5512\t1000\n");
    WavSpec wav;
    wav.channels = 1, wav.sampleRate = 5512, wav.bitsPerSample = 8, wav.samples = samples;
    EXPECT_EQ(CheckWrittenFiles({{"small_001.wav", BuildWav(wav)}}), 0);
    EXPECT_EQ(Written(), std::vector<std::string>{"small_001.wav"});
}

// The MP3 of --mp3 and of encode do not fit under the limit: the WAV file
// stays and its line names it; encode leaves nothing.
TEST_F(CliInterrupted, FileSizeLimitDuringEncoding) {
    const Bytes samples = Pattern(100, 6);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(samples)).End().WriteTo(in.File("a.swf"));
    const int devNull = open("/dev/null", O_WRONLY);
    EXPECT_EQ(Wait(Start({"extract", "--mp3", "--out", out.Path(), in.File("a.swf")}, devNull, errPath, 150)), Exit(1));
    EXPECT_EQ(Text(errPath), "sonfex-cli: " + out.File("a_001.wav") +
                                 ": not converted to MP3, kept as WAV: a_001.mp3: File too large\n");
    EXPECT_EQ(Written(), std::vector<std::string>{"a_001.wav"});

    WavSpec wav;
    wav.samples = SinePcm16(44100, 2, 44100);
    WriteFile(in.File("in.wav"), BuildWav(wav));
    EXPECT_EQ(Wait(Start({"encode", in.File("in.wav"), out.File("out.mp3")}, devNull, errPath, 1000)), Exit(1));
    close(devNull);
    EXPECT_EQ(Text(errPath), "sonfex-cli: " + in.File("in.wav") + ": cannot encode to " + out.File("out.mp3") +
                                 ": File too large\n");
    EXPECT_EQ(Written(), std::vector<std::string>{"a_001.wav"});
}

// Started with SIGHUP ignored, as nohup starts it, the run goes on when
// SIGHUP comes (the terminal closed) and writes every file.
TEST_F(CliInterrupted, AHangUpIgnoredAtTheStartIsIgnoredToTheEnd) {
    std::vector<std::string> movies;
    const std::map<std::string, Bytes> whole = StreamMovies(in, 6, movies);
    std::vector<std::string> args = {"extract", "--jobs", "2", "--out", out.Path()};
    args.insert(args.end(), movies.begin(), movies.end());
    TempDir fifos;
    const PauseHandshake pause(fifos);
    ASSERT_TRUE(pause.Ready());
    std::vector<std::string> env = pause.Environment(SONFEX_PAUSE_PRELOAD);
    env.push_back("PATH=/usr/bin:/bin");
    const StartedProgram started = StartProgram(kCli, env, errPath, args, {}, {SIGHUP});
    ASSERT_TRUE(pause.WaitUntilPaused(started.pid));  // at its first file
    kill(started.pid, SIGHUP);
    ASSERT_TRUE(pause.LetGo());
    const ProgramEnd end = WaitForProgram(started);
    EXPECT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(CheckWrittenFiles(whole), 0);
    EXPECT_EQ(Written().size(), whole.size());
}

}  // namespace
}  // namespace extracttest
