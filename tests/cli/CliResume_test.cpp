// Runs that resume, from the command line: a second run lists the files of
// the first as its own (--json marks them existing) and writes no copies;
// the README's recipe for many machines (GNU parallel, one run per folder),
// stopped by a signal midway and started again, leaves every sound once.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/CliRun.h"
#include "support/PauseHandshake.h"

using namespace testsupport;

namespace extracttest {
namespace {

// A movie of three sounds, each unlike any other sound of the tests'.
SwfWriter ThreeSounds(uint8_t seed) {
    SwfWriter movie;
    movie.Version(9);
    for (uint16_t id = 1; id <= 3; ++id) movie.Raw(EventSoundTag(id, Pattern(2000 + id, static_cast<uint8_t>(seed * 3 + id))));
    movie.Tag(kTagExportAssets, NamesBody({{2, "sounds.coin"}}));
    return movie.End();
}

// The README's recipe of one run per top-level folder under GNU parallel,
// as written there, with the archive and the rescue folder of the test.
std::string ParallelRecipe(const std::string& archive, const std::string& rescued) {
    std::ifstream readme(std::string(SONFEX_SOURCE_DIR) + "/README.md");
    std::string line, recipe;
    while (std::getline(readme, line)) {
        if (line.find("-type d | parallel -j4") == std::string::npos) continue;
        recipe = line.substr(0, line.rfind('\\'));
        std::getline(readme, line);
        recipe += line;
        break;
    }
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"/archive/flash", archive}, {"/rescued", rescued}}) {
        for (size_t at; (at = recipe.find(from)) != std::string::npos;) recipe.replace(at, from.size(), to);
    }
    return recipe;
}

// A shell running a command line in a process group of its own, sonfex-cli
// found on its PATH.
class Shell {
public:
    Shell(const std::string& command, const std::vector<std::string>& extraEnv) {
        std::vector<std::string> env = {"PATH=" + std::string(SONFEX_BINARY_DIR) + "/cli:/usr/bin:/bin", "HOME=" + home_.Path(),
                                        "LANG=C.UTF-8", "ASAN_OPTIONS=verify_asan_link_order=0"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = "/bin/bash", flag = "-c", line = command;
        char* argv[] = {program.data(), flag.data(), line.data(), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            const int in = open("/dev/null", O_RDONLY);
            const int err = open(home_.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        setpgid(pid_, pid_);
    }

    pid_t Pid() const { return pid_; }

    // The exit status; -1 when ended by a signal.
    int Wait() {
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Err() const {
        const Bytes err = ReadFile(home_.File("err"));
        return std::string(err.begin(), err.end());
    }

private:
    TempDir home_;  // GNU parallel keeps its notes in the home folder
    pid_t pid_ = -1;
};

// The process one of whose arguments is argument; 0 when none is.
pid_t ProcessWithArgument(const std::string& argument) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        for (std::string arg; std::getline(cmdline, arg, '\0');) {
            if (arg == argument) return static_cast<pid_t>(std::stol(name));
        }
    }
    return 0;
}

// Every file below folder, by its path under it.
std::map<std::string, Bytes> FilesBelow(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string().substr(folder.size() + 1)] = ReadFile(entry.path());
    }
    return files;
}

TEST(CliResume, TheParallelRecipeStoppedMidwayAndStartedAgainGivesEverySoundOnce) {
    TempDir archive, rescued, fifos;
    const int kFolders = 4, kMovies = 3;
    for (int folder = 1; folder <= kFolders; ++folder) {
        const std::string name = archive.File("f" + std::to_string(folder));
        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        for (int movie = 1; movie <= kMovies; ++movie)
            ThreeSounds(static_cast<uint8_t>(folder * 10 + movie)).WriteTo(name + "/m" + std::to_string(movie) + ".swf");
    }
    const std::string recipe = ParallelRecipe(archive.Path(), rescued.Path());
    ASSERT_NE(recipe.find("parallel -j4"), std::string::npos) << "the README's recipe is not found";
    for (int folder = 1; folder <= kFolders; ++folder)
        ASSERT_EQ(mkdir(rescued.File("f" + std::to_string(folder)).c_str(), 0755), 0);

    // The first run stops while the run of f3 writes its fifth sound: Ctrl-C
    // of the shell's process group, and (GNU parallel runs each job in a
    // process group of its own, and may let a job end) of that run itself.
    const PauseHandshake pause(fifos);
    ASSERT_TRUE(pause.Ready());
    {
        Shell first(recipe, pause.Environment(SONFEX_PAUSE_PRELOAD, {"SONFEX_TEST_PAUSE_IN=/f3/", "SONFEX_TEST_PAUSE_AFTER=4"}));
        ASSERT_TRUE(pause.WaitUntilPaused(first.Pid())) << first.Err();
        ASSERT_EQ(kill(-first.Pid(), SIGINT), 0);
        const pid_t f3 = ProcessWithArgument(rescued.File("f3"));
        ASSERT_GT(f3, 0);
        ASSERT_EQ(kill(f3, SIGINT), 0);
        ASSERT_TRUE(pause.LetGo());  // the paused run goes on, to its end by the signal
        EXPECT_NE(first.Wait(), 0);
    }
    const std::map<std::string, Bytes> afterFirst = FilesBelow(rescued.Path());
    size_t firstSounds = 0;
    for (const auto& [path, bytes] : afterFirst) {
        EXPECT_EQ(path.find(".sonfex-"), std::string::npos) << path << " left behind";
        if (path.size() > 4 && path.substr(path.size() - 4) == ".wav") ++firstSounds;
    }
    EXPECT_GE(firstSounds, 4u);  // f3's first four at least
    EXPECT_LT(firstSounds, size_t{kFolders * kMovies * 3});

    // Started again, to its end.
    Shell second(recipe, {});
    EXPECT_EQ(second.Wait(), 0) << second.Err();

    // Every sound once: nine files a folder, no two alike, each the one its
    // movie gives, the first run's among them (listed as existing).
    std::set<Bytes> contents;
    size_t existing = 0;
    for (int folder = 1; folder <= kFolders; ++folder) {
        const std::string name = "f" + std::to_string(folder);
        std::vector<std::string> expected;
        for (int movie = 1; movie <= kMovies; ++movie)
            for (int sound = 1; sound <= 3; ++sound)
                expected.push_back("m" + std::to_string(movie) + "_00" + std::to_string(sound) + ".wav");
        EXPECT_EQ(ListOf(rescued.File(name)), expected) << name;
        for (const std::string& file : ListOf(rescued.File(name))) contents.insert(ReadFile(rescued.File(name + "/" + file)));
        const Bytes jsonl = ReadFile(rescued.File(name + ".jsonl"));
        size_t sounds = 0;
        for (const nlohmann::json& line : JsonLines(std::string(jsonl.begin(), jsonl.end()))) {
            if (line["type"] != "sound") continue;
            ++sounds;
            const std::string path = line["path"];
            const bool wasThere = afterFirst.count(path.substr(rescued.Path().size() + 1)) != 0;
            EXPECT_EQ(line.value("existing", false), wasThere) << path;
            existing += wasThere ? 1 : 0;
        }
        EXPECT_EQ(sounds, 9u) << name;
    }
    EXPECT_EQ(contents.size(), size_t{kFolders * kMovies * 3});
    EXPECT_EQ(existing, firstSounds);
}

// A second run of the same movies lists the same lines, writes nothing new,
// and marks every file existing in --json; with --names, the files of a run
// without them are found too.
TEST(CliResume, ASecondRunListsTheFilesOfTheFirst) {
    TempDir dir;
    ThreeSounds(1).WriteTo(dir.File("a.swf"));
    const CliRun first = RunCli(dir, {"extract", "--mp3", dir.File("a.swf")});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::map<std::string, Bytes> files = FilesBelow(dir.Path());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"extract", "--mp3", dir.File("a.swf")}, {"extract", dir.File("a.swf")},
          {"extract", "--names", dir.File("a.swf")}}) {
        SCOPED_TRACE(args[1]);
        const CliRun again = RunCli(dir, args);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(again.out, first.out);
        EXPECT_TRUE(FilesBelow(dir.Path()) == files);
    }
    std::vector<std::string> jsonArgs = {"extract", "--json", dir.File("a.swf")};
    const CliRun json = RunCli(dir, jsonArgs);
    size_t existing = 0;
    for (const nlohmann::json& line : JsonLines(json.out)) existing += line.value("existing", false) ? 1 : 0;
    EXPECT_EQ(existing, 3u);
    EXPECT_TRUE(FilesBelow(dir.Path()) == files);

    // Named from the start: STEM_NNN_NAME for the named sound.
    TempDir named;
    ThreeSounds(1).WriteTo(named.File("a.swf"));
    const CliRun run = RunCli(named, {"extract", "--names", named.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ListOf(named.Path()), (std::vector<std::string>{"a.swf", "a_001.wav", "a_002_coin.wav", "a_003.wav"}));
}

// FLAC files and soundtracks are found again too: the same samples give
// the same bytes, and a soundtrack's name is taken by its own file.
TEST(CliResume, FlacFilesAndSoundtracksAreFoundAgain) {
    TempDir dir;
    SwfWriter movie;
    movie.Version(9);
    for (uint16_t id = 1; id <= 3; ++id) movie.Raw(EventSoundTag(id, Pattern(3000 + id, static_cast<uint8_t>(40 + id))));
    movie.Tag(kTagStartSound, StartSoundBody(2)).Tag(kTagShowFrame, {}).End().WriteTo(dir.File("a.swf"));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--flac", "--soundtrack"}, {"--soundtrack"}, {"--mp3", "--soundtrack"}}) {
        SCOPED_TRACE(options.front());
        std::vector<std::string> args = {"extract", "--json"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dir.File("a.swf"));
        const CliRun first = RunCli(dir, args);
        ASSERT_EQ(first.status, 0) << first.err;
        const std::map<std::string, Bytes> files = FilesBelow(dir.Path());
        const CliRun again = RunCli(dir, args);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(FilesBelow(dir.Path()) == files);
        size_t lines = 0, soundtracks = 0;
        for (const nlohmann::json& line : JsonLines(again.out)) {
            ++lines;
            soundtracks += line["type"] == "soundtrack" ? 1 : 0;
            EXPECT_TRUE(line.value("existing", false)) << line.dump();
        }
        EXPECT_EQ(lines, 4u);
        EXPECT_EQ(soundtracks, 1u);
    }
}

// Movies of one name from two folders into one: the second takes numbers
// after the first's files, named or not, made by the walk or by the MP3
// pass, even where it names none of its sounds; and run again, finds them.
TEST(CliResume, MoviesOfOneNameIntoOneFolderNeverShareANumber) {
    TempDir in, out;
    ASSERT_EQ(mkdir(in.File("x").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(in.File("y").c_str(), 0755), 0);
    ThreeSounds(1).WriteTo(in.File("x/a.swf"));
    SwfWriter plain;
    for (uint16_t id = 1; id <= 2; ++id) plain.Raw(EventSoundTag(id, Pattern(2500 + id, static_cast<uint8_t>(90 + id))));
    plain.End().WriteTo(in.File("y/a.swf"));
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        for (const std::string& name : ListOf(out.Path())) unlink(out.File(name).c_str());
        const std::vector<std::string> args = {"extract", "--names", "--mp3", "--jobs", jobs, "--out", out.Path(),
                                               in.File("x/a.swf"), in.File("y/a.swf")};
        const CliRun first = RunCli(out, args);
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(ListOf(out.Path()),
                  (std::vector<std::string>{"a_001.mp3", "a_002_coin.mp3", "a_003.mp3", "a_004.mp3", "a_005.mp3"}));
        const CliRun again = RunCli(out, args);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, first.out);
        EXPECT_EQ(ListOf(out.Path()).size(), 5u);
    }
}

}  // namespace
}  // namespace extracttest
