// A movie that another program writes while it is extracted: written over in
// place with a movie of the same size, truncated and written again (as an
// editor saves), or replaced by another file. Whether it was read into memory
// or mapped, what was taken from it cannot be trusted: the movie is refused
// and nothing written from it stays.

#include <sys/wait.h>
#include <unistd.h>

#include "extract_fixture.h"
#include "swf/MovieImage.h"

using namespace testsupport;

namespace extracttest {
namespace {

enum class Change { None, SameSizeInPlace, TruncatedAndWritten, Replaced };

// Runs a program to its end; true when it exited with 0.
bool RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another program puts the movie `from` at `to`, as dd and mv do.
bool ChangeMovie(Change change, const std::string& from, const std::string& to) {
    switch (change) {
    case Change::None: return true;
    case Change::SameSizeInPlace: return RunProgram({"dd", "if=" + from, "of=" + to, "conv=notrunc", "status=none"});
    case Change::TruncatedAndWritten: return RunProgram({"dd", "if=" + from, "of=" + to, "status=none"});
    case Change::Replaced: return RunProgram({"mv", from, to});
    }
    return false;
}

// Two sounds and a stream; `large` makes the movie large enough to be mapped.
// The seed changes every sample, not the size.
SwfWriter Movie(bool large, uint8_t seed) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(100, seed)))
        .Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, true), 3675));
    for (int i = 0; i < (large ? 200 : 4); ++i) movie.Tag(kTagSoundStreamBlock, Pattern(14700, seed + i));
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(100, seed + 1))).End();
    return movie;
}

struct ChangeCase {
    const char* name;
    bool large;
    Change change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedMovie : public ExtractTest, public testing::WithParamInterface<ChangeCase> {
protected:
    static void SetUpTestSuite() { AllowMappedMovies(); }
};

// The change comes after the movie is loaded, before its tags are walked:
// a mapped movie is then walked over the new bytes, a read one over the old.
TEST_P(ChangedMovie, IsRefusedAndLeavesNoFile) {
    const ChangeCase& c = GetParam();
    Movie(c.large, 1).WriteTo(moviePath);
    Movie(c.large, 50).WriteTo(dir.File("other.swf"));
    ASSERT_EQ(ReadFile(moviePath).size(), ReadFile(dir.File("other.swf")).size());

    ASSERT_TRUE(swf.Load(moviePath, false));
    EXPECT_EQ(swf.data.IsMapped(), c.large);
    ASSERT_TRUE(ChangeMovie(c.change, dir.File("other.swf"), moviePath));
    std::remove(dir.File("other.swf").c_str());

    if (c.change == Change::None) {
        EXPECT_TRUE(swf.ExtractLoadedSounds());
        EXPECT_EQ(swf.LoadError(), "");
        EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.wav", "intro_002.wav", "intro_003.wav"}));
        EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), Pattern(100, 1));
        return;
    }
    EXPECT_FALSE(swf.ExtractLoadedSounds());
    EXPECT_EQ(swf.LoadError(), "the file changed while it was read");
    EXPECT_TRUE(swf.Produced().empty());
    EXPECT_TRUE(swf.Unwritten().empty());
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

const ChangeCase kChanges[] = {
    {"ReadUntouched", false, Change::None},
    {"ReadWrittenOverInPlace", false, Change::SameSizeInPlace},
    {"ReadTruncatedAndWritten", false, Change::TruncatedAndWritten},
    {"ReadReplaced", false, Change::Replaced},
    {"MappedUntouched", true, Change::None},
    {"MappedWrittenOverInPlace", true, Change::SameSizeInPlace},
    {"MappedTruncatedAndWritten", true, Change::TruncatedAndWritten},
    {"MappedReplaced", true, Change::Replaced},
};

INSTANTIATE_TEST_SUITE_P(Movies, ChangedMovie, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// The window's road: ExtractSounds refuses a movie removed while it was
// walked, with the reason, and keeps nothing of the last movie either.
TEST_F(ExtractTest, AMovieRemovedBeforeItsWalkEndsIsRefused) {
    Movie(false, 1).WriteTo(moviePath);
    ASSERT_TRUE(swf.Load(moviePath, false));
    ASSERT_EQ(std::remove(moviePath.c_str()), 0);
    EXPECT_FALSE(swf.ExtractLoadedSounds());
    EXPECT_EQ(swf.LoadError(), "the file changed while it was read");
    EXPECT_EQ(dir.List(), std::vector<std::string>{});

    Movie(false, 1).WriteTo(moviePath);
    EXPECT_TRUE(swf.ExtractSounds(moviePath, false));
    EXPECT_EQ(swf.LoadError(), "");
    EXPECT_EQ(swf.Produced().size(), 3u);
}

}  // namespace
}  // namespace extracttest
