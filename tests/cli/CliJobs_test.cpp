// sonfex-cli extract --jobs: any number of jobs gives the lines, the files
// and the exit status of one job, byte for byte, a movie's sounds encoded on
// several jobs at once; and where the process may open few files, the run
// goes on with fewer jobs and writes every file that one job writes.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/AdpcmEncoder.h"
#include "support/CliRun.h"
#include "support/ExtractFixture.h"
#include "support/FileSizeLimit.h"
#include "support/Sanitizers.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

// Sounds of 16-bit mono 22050 Hz samples, the lengths given, each a tone of
// its own.
SwfWriter Sounds(const std::vector<uint32_t>& frames) {
    SwfWriter movie;
    uint16_t id = 1;
    for (const uint32_t n : frames) {
        movie.Tag(kTagDefineSound, DefineSoundBody(id, SoundFlags(kFormatRaw, kRate22k, true, false), n,
                                                   SinePcm16(n, 1, 22050, 120.0 + 35 * id)));
        ++id;
    }
    return movie;
}

// What a run's WAV files become.
struct Conversion {
    const char* option;
    const char* extension;
    const char* format;  // as the report names it
};

const Conversion kConversions[] = {{"--mp3", ".mp3", "MP3"}, {"--flac", ".flac", "FLAC"}};

// The sanitizers' runtime opens files of its own (it reads the process's
// memory map): under a limit of a few descriptors it reports errors that
// are none.
const char kSanitizersNeedFiles[] = "a limit on open files and the sanitizers do not go together";

// What each name of folder holds.
std::map<std::string, Bytes> FilesIn(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const std::string& name : ListOf(folder)) files[name] = ReadFile(folder + "/" + name);
    return files;
}

// The movies in one folder and the runs, each in a folder of its own with
// the same output folder ("sounds"), so that the lines name the same paths.
class CliJobsTest : public testing::Test {
protected:
    std::string Movie(const std::string& name, const SwfWriter& movie) {
        const std::string path = in.File(name);
        movie.WriteTo(path);
        return path;
    }

    struct Result {
        CliRun run;
        std::map<std::string, Bytes> files;
    };

    // A run of its own: args with the movies after them, in a folder of its own.
    Result RunIn(const std::string& folder, std::vector<std::string> args, const std::vector<std::string>& movies,
                 CliSetup setup = {}) {
        const std::string where = work.File(folder);
        mkdir(where.c_str(), 0755);
        args.insert(args.end(), movies.begin(), movies.end());
        setup.cwd = where;
        Result result{RunCli(work, args, setup), {}};
        result.files = FilesIn(where + "/sounds");
        return result;
    }

    TempDir in, work;
};

// Movies with many sounds (one too large for the disk in the middle), two
// movies of one name from two folders into one output folder, a movie that
// is no movie: --jobs 8 gives what --jobs 1 does, with --json too, whether
// the WAV files become MP3 or FLAC files.
TEST_F(CliJobsTest, ManyJobsGiveTheLinesAndFilesOfOne) {
    SwfWriter many = Sounds({3000, 9000, 1200, 40000, 600, 7000, 11000, 2500, 4000, 13000, 800, 5000, 16000, 900});
    std::vector<int16_t> tone(6000);
    for (size_t k = 0; k < tone.size(); ++k) tone[k] = static_cast<int16_t>((k * 131) % 16000 - 8000);
    many.Tag(kTagDefineSound, DefineSoundBody(40, SoundFlags(kFormatAdpcm, kRate22k, true, false), 6000,
                                              EncodeAdpcm(tone, 1, 4)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(41, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, Pattern(400)))
        .End();
    ASSERT_EQ(mkdir(in.File("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(in.File("b").c_str(), 0755), 0);
    WriteFile(in.File("bad.swf"), Pattern(40));
    const std::vector<std::string> movies = {
        Movie("many.swf", many),
        Movie("a/same.swf", Sounds({4000, 500, 8000}).End()),
        in.File("bad.swf"),
        Movie("b/same.swf", Sounds({300, 6000}).End()),
        Movie("twelve.swf", Sounds({20000, 28000, 9000, 30000, 14000, 25000, 7000, 18000, 22000, 11000, 26000, 5000}).End()),
    };
    // Room for every file but the sound of 40000 frames (80 KB as WAV).
    FileSizeLimit limit(64 << 10);
    ASSERT_TRUE(limit.Holds());
    for (const Conversion& conversion : kConversions) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(conversion.option) + (json ? " --json" : " lines"));
            std::vector<std::string> args = {"extract", conversion.option, "--out", "sounds", "--jobs", "1"};
            if (json) args.push_back("--json");
            const std::string tag = std::string(conversion.option + 2) + (json ? "-json" : "-lines");
            const Result one = RunIn(tag + "-one", args, movies);
            args[5] = "8";
            const Result eight = RunIn(tag + "-eight", args, movies);

            EXPECT_EQ(one.run.status, 1);
            EXPECT_EQ(eight.run.status, one.run.status);
            EXPECT_EQ(eight.run.out, one.run.out);
            EXPECT_EQ(eight.run.err, one.run.err);
            EXPECT_TRUE(eight.files == one.files);
            EXPECT_EQ(one.files.size(), 32u);
            EXPECT_EQ(one.files.count("many_004.wav") + one.files.count(std::string("many_004") + conversion.extension),
                      0u);  // not written: too large
            EXPECT_EQ(one.files.count(std::string("same_005") + conversion.extension), 1u);  // numbered on after a/same.swf
            EXPECT_EQ(LineCount(one.run.err), 2u) << one.run.err;
        }
    }
}

// Few descriptors for many jobs: the run says once that it goes on with
// fewer, each movie or sound that could not open its files for want of them
// is done again, and every line and file is that of one job with no limit.
TEST_F(CliJobsTest, FewDescriptorsMeanFewerJobsAndEveryFile) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << kSanitizersNeedFiles;
    std::vector<std::string> movies;
    for (int i = 0; i < 100; ++i)
        movies.push_back(Movie("m" + std::to_string(i) + ".swf", Sounds({1000u + 37 * i, 400, 700u + 11 * i}).End()));
    for (const Conversion& conversion : kConversions) {
        SCOPED_TRACE(conversion.option);
        const std::vector<std::string> args = {"extract", conversion.option, "--out", "sounds", "--jobs"};
        std::vector<std::string> one = args, many = args;
        one.push_back("1");
        many.push_back("64");
        const std::string tag = conversion.option + 2;
        const Result free = RunIn(tag + "-free", one, movies);
        ASSERT_EQ(free.run.status, 0);
        ASSERT_EQ(free.files.size(), 300u);

        const Result limited = RunIn(tag + "-limited", many, movies, WithOpenFiles(10));
        EXPECT_EQ(limited.run.status, 0);
        EXPECT_EQ(limited.run.out, free.run.out);
        EXPECT_TRUE(limited.files == free.files);
        EXPECT_EQ(limited.files.size(), 300u);
        const std::regex note("sonfex-cli: [0-9]+ jobs at once need more open files than the system allows \\(" +
                              std::string(std::strerror(EMFILE)) + "\\); the run goes on with fewer\n");
        EXPECT_TRUE(std::regex_match(limited.run.err, note)) << limited.run.err;
    }
}

// One job where even one cannot open the files it needs: the sounds stay
// WAV, each reported with the reason, and the run fails; no word of fewer
// jobs, there being none fewer.
TEST_F(CliJobsTest, OneJobWithTooFewDescriptorsFailsWithTheReason) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << kSanitizersNeedFiles;
    const std::vector<std::string> movies = {Movie("a.swf", Sounds({1000, 2000}).End()), Movie("b.swf", Sounds({500}).End())};
    // Room for the movie or for the WAV file being written, not for a WAV
    // file and its MP3 or FLAC file at once.
    for (const Conversion& conversion : kConversions) {
        SCOPED_TRACE(conversion.option);
        const Result run = RunIn(std::string("tight") + conversion.extension,
                                 {"extract", conversion.option, "--out", "sounds", "--jobs", "1"}, movies, WithOpenFiles(4));
        EXPECT_EQ(run.run.status, 1);
        EXPECT_EQ(run.run.out, "sounds/a_001.wav\twave\t1\t16\t22050\t1000\nsounds/a_002.wav\twave\t1\t16\t22050\t2000\n"
                               "sounds/b_001.wav\twave\t1\t16\t22050\t500\n");
        std::string err;
        for (const char* name : {"a_001", "a_002", "b_001"}) {
            err += std::string("sonfex-cli: sounds/") + name + ".wav: not converted to " + conversion.format +
                   ", kept as WAV: " + name + conversion.extension + ": " + std::strerror(EMFILE) + "\n";
        }
        EXPECT_EQ(run.run.err, err);
        EXPECT_EQ(ListOf(work.File(std::string("tight") + conversion.extension + "/sounds")),
                  (std::vector<std::string>{"a_001.wav", "a_002.wav", "b_001.wav"}));
    }
}

}  // namespace
}  // namespace extracttest
