// sonfex-cli under a limit on its address space (ulimit -v, common on
// clusters), with many jobs asked for: fewer jobs start, with one note; a
// movie or sound that memory runs out for fails with its reason, in our
// form; nothing is ever left half-written or hidden, and the program never
// aborts. Each run is a child process of its own, limited with RLIMIT_AS.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>

#include "support/CliRun.h"
#include "support/AdpcmEncoder.h"
#include "support/Sanitizers.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

constexpr rlim_t kMiB = 1 << 20;

struct LimitedRun {
    std::string ended;  // "exit N" or "signal N"
    std::string out;
    std::string err;
};

LimitedRun RunLimited(const TempDir& dir, std::vector<std::string> args, rlim_t addressSpace) {
    args.insert(args.begin(), kCli);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string outPath = dir.File("limited.out"), errPath = dir.File("limited.err");
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{addressSpace, addressSpace};
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
            setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(126);
        execv(kCli, argv.data());
        _exit(127);
    }
    LimitedRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        run.ended = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                      : "signal " + std::to_string(WTERMSIG(status));
    }
    const Bytes out = ReadFile(outPath), err = ReadFile(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

// Twelve movies from 100 KiB to 2 MiB (the largest mapped, not read): PCM
// and ADPCM event sounds and a stream.
std::vector<std::string> Movies(const TempDir& dir) {
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        std::vector<int16_t> tone(25000 * (1 + i % 4) * (1 + i / 6));
        for (size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<int16_t>((k * (97 + i)) % 20000 - 10000);
        const uint32_t frames = static_cast<uint32_t>(tone.size());
        SwfWriter movie;
        movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate22k, true, false), frames, Pcm16(tone)))
            .Tag(kTagDefineSound, DefineSoundBody(2, SoundFlags(kFormatAdpcm, kRate22k, true, false), frames,
                                                  EncodeAdpcm(tone, 1, 4)))
            .Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate22k, true, false), 2205));
        for (int b = 0; b < 10 * (1 + i % 4); ++b) movie.Tag(kTagSoundStreamBlock, Pattern(4410, static_cast<uint8_t>(b + i)));
        movie.End();
        paths.push_back(dir.File("m" + std::to_string(i) + ".swf"));
        movie.WriteTo(paths.back());
    }
    return paths;
}

// What each name holds after a run without a limit.
std::map<std::string, Bytes> FilesIn(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const std::string& name : ListOf(folder)) files[name] = ReadFile(folder + "/" + name);
    return files;
}

// With --mp3 the sounds of the movies are units of work too: every one of
// the 32 jobs asked for could be at work at once.
const std::regex kJobsNote("sonfex-cli: started [0-9]+ of 32 jobs, the system would not start more \\(.+\\); "
                           "the run goes on with [0-9]+");

// Enough room for some jobs, not for 32: the run goes on with fewer, says
// so once, first, and gives every file as a run without a limit does.
TEST(CliMemoryLimits, FewerJobsStartAndTheRunGivesEveryFile) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "RLIMIT_AS and AddressSanitizer do not go together";
    TempDir dir;
    const std::vector<std::string> movies = Movies(dir);
    std::vector<std::string> args = {"extract", "--mp3", "--jobs", "32", "--out", dir.File("free")};
    args.insert(args.end(), movies.begin(), movies.end());
    ASSERT_EQ(RunCli(dir, args).status, 0);
    const std::map<std::string, Bytes> expected = FilesIn(dir.File("free"));
    ASSERT_EQ(expected.size(), 36u);

    args[5] = dir.File("limited");
    const LimitedRun run = RunLimited(dir, args, 128 * kMiB);
    EXPECT_EQ(run.ended, "exit 0");
    ASSERT_EQ(LineCount(run.err), 1u) << run.err;
    EXPECT_TRUE(std::regex_match(run.err.substr(0, run.err.size() - 1), kJobsNote)) << run.err;
    EXPECT_EQ(LineCount(run.out), 36u);
    EXPECT_TRUE(FilesIn(dir.File("limited")) == expected);
}

// Ever tighter limits, down to where little more than the program fits:
// whatever memory runs out for fails with a reason that says so, the rest is
// written whole, and no hidden temporary file stays.
TEST(CliMemoryLimits, WhatMemoryRunsOutForFailsAloneAndNothingIsLeftHalfWritten) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "RLIMIT_AS and AddressSanitizer do not go together";
    TempDir dir;
    const std::vector<std::string> movies = Movies(dir);
    // What a run without a limit gives: the MP3 and FLAC files, and the WAV
    // files a conversion that failed keeps.
    std::vector<std::string> args = {"extract", "--jobs", "32", "--out", dir.File("free")};
    args.insert(args.end(), movies.begin(), movies.end());
    ASSERT_EQ(RunCli(dir, args).status, 0);
    std::map<std::string, Bytes> expected = FilesIn(dir.File("free"));
    args.insert(args.begin() + 1, "");
    for (const char* conversion : {"--mp3", "--flac"}) {
        args[1] = conversion;
        args[5] = dir.File(std::string("free") + conversion);
        ASSERT_EQ(RunCli(dir, args).status, 0);
        expected.merge(FilesIn(args[5]));
    }
    ASSERT_EQ(expected.size(), 108u);

    // A line of ours: the jobs note, or a movie or sound and a reason about memory.
    const std::regex ours("sonfex-cli: (out of memory|started [0-9]+ of 32 jobs, .*|" + dir.Path() +
                          "/.*: .*(out of memory|not enough memory|Cannot allocate memory).*)");
    for (const char* conversion : {"--mp3", "--flac"}) {
        args[1] = conversion;
        for (const rlim_t kib : {9216, 9728, 10240, 11264, 12288, 13312, 14336, 16384, 20480, 32768}) {
            SCOPED_TRACE(std::string(conversion) + " " + std::to_string(kib) + " KiB");
            const std::string out = dir.File("limited" + std::to_string(kib) + conversion);
            args[5] = out;
            const LimitedRun run = RunLimited(dir, args, kib * 1024);
            EXPECT_TRUE(run.ended == "exit 0" || run.ended == "exit 1") << run.ended;
            size_t start = 0;
            for (size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
                EXPECT_TRUE(std::regex_match(run.err.substr(start, end - start), ours)) << run.err.substr(start, end - start);
            }
            // Every name holds what a run without a limit gives it; every
            // sound listed is there.
            for (const auto& [name, bytes] : FilesIn(out)) {
                const auto it = expected.find(name);
                ASSERT_NE(it, expected.end()) << name;
                EXPECT_TRUE(bytes == it->second) << name;
            }
            start = 0;
            for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
                const std::string line = run.out.substr(start, end - start);
                EXPECT_TRUE(PathExists(line.substr(0, line.find('\t')))) << line;
            }
        }
    }
}

// A movie that memory runs out for in the middle of its walk (a million
// sounds of a format no decoder knows, each to be listed as skipped) fails
// alone, with the reason, and the two sounds written from it before are
// removed; the next movie is extracted.
TEST(CliMemoryLimits, AMovieThatMemoryRunsOutForMidWalkFailsAlone) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "RLIMIT_AS and AddressSanitizer do not go together";
    TempDir dir;
    SwfWriter big;
    big.Tag(kTagDefineSound, Pcm8Sound(Pattern(1000, 1))).Tag(kTagDefineSound, Pcm8Sound(Pattern(1000, 2)));
    for (int i = 0; i < 1000000; ++i) big.Tag(kTagDefineSound, DefineSoundBody(3, SoundFlags(15, 0, false, false), 0, {}));
    big.End().WriteTo(dir.File("big.swf"));
    SwfWriter small;
    small.Tag(kTagDefineSound, Pcm8Sound(Pattern(1000, 3))).End().WriteTo(dir.File("small.swf"));

    // The skipped list needs some 40 MiB.
    const LimitedRun run = RunLimited(dir, {"extract", "--jobs", "1", dir.File("big.swf"), dir.File("small.swf")}, 48 * kMiB);
    EXPECT_EQ(run.ended, "exit 1");
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("big.swf") + ": out of memory\n");
    EXPECT_EQ(run.out, dir.File("small_001.wav") + "\twave\t1\t8\t5512\t1000\n");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.swf", "small.swf", "small_001.wav"}));
}

// Memory that runs out once a movie's sounds are all written (while its
// results are copied and reported, and with --mp3 or --flac while the
// encodings are applied to them): at each allocation in turn from the moment
// its last sound took its name, the run ends by itself, and a movie refused
// for memory leaves no file of it; what stays is whole.
TEST(CliMemoryLimits, MemoryRunningOutAfterAMoviesLastSoundLeavesNoFileOfTheMovieRefused) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's own allocator cannot be replaced";
    TempDir dir;
    SwfWriter movie;
    for (uint8_t seed = 1; seed <= 3; ++seed) movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(2000, seed)));
    movie.End().WriteTo(dir.File("m.swf"));
    const std::vector<std::string> plain = {"extract", "--jobs", "1", "--out", dir.File("out"), dir.File("m.swf")};
    ASSERT_EQ(RunCli(dir, plain).status, 0);
    const std::map<std::string, Bytes> wavs = FilesIn(dir.File("out"));
    ASSERT_EQ(wavs.size(), 3u);

    const std::string fired = dir.File("fired");
    setenv("SONFEX_TEST_FIRED", fired.c_str(), 1);
    const std::string refused = "sonfex-cli: " + dir.File("m.swf") + ": out of memory\n";
    for (const char* conversion : {"", "--mp3", "--flac"}) {
        SCOPED_TRACE(conversion);
        std::vector<std::string> args = plain;
        if (*conversion) args.insert(args.begin() + 1, conversion);
        std::filesystem::remove_all(dir.File("out"));
        ASSERT_EQ(RunCli(dir, args).status, 0);
        // What a name may hold: the file of the run without a limit, or the
        // WAV file of a sound whose encoding memory ran out for.
        std::map<std::string, Bytes> whole = FilesIn(dir.File("out"));
        ASSERT_EQ(whole.size(), 3u);
        const std::string last = "/out/" + (--whole.end())->first;
        whole.insert(wavs.begin(), wavs.end());
        setenv("SONFEX_TEST_FAIL_AFTER", last.c_str(), 1);
        int refusals = 0, at = 1;
        for (; at <= 1000; ++at) {
            SCOPED_TRACE("allocation " + std::to_string(at));
            std::filesystem::remove_all(dir.File("out"));
            std::remove(fired.c_str());
            setenv("SONFEX_TEST_FAIL_AT", std::to_string(at).c_str(), 1);
            setenv("LD_PRELOAD", SONFEX_OUT_OF_MEMORY_PRELOAD, 1);
            const CliRun run = RunCli(dir, args);
            unsetenv("LD_PRELOAD");
            if (!PathExists(fired)) {  // no allocation that late: the run went through
                EXPECT_EQ(run.status, 0);
                break;
            }
            EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
            for (const std::string& name : ListOf(dir.File("out"))) {
                const auto it = whole.find(name);
                ASSERT_NE(it, whole.end()) << name;  // no hidden temporary file either
                EXPECT_TRUE(ReadFile(dir.File("out/" + name)) == it->second) << name;
            }
            if (run.err == refused) {
                ++refusals;
                EXPECT_EQ(ListOf(dir.File("out")), std::vector<std::string>{}) << "files of the refused movie stay";
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, "");
            }
        }
        EXPECT_LT(at, 1000) << "memory ran out at every allocation tried";
        EXPECT_GT(refusals, 0) << "no allocation failed made the movie fail";
    }
    for (const char* name : {"SONFEX_TEST_FAIL_AFTER", "SONFEX_TEST_FIRED", "SONFEX_TEST_FAIL_AT"}) unsetenv(name);
}

}  // namespace
}  // namespace extracttest
