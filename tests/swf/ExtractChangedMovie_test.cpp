// A movie that another program writes while it is extracted: written over in
// place with a movie of the same size, truncated and written again (as an
// editor saves), or replaced by another file. Whether it was read into memory
// or mapped, what was taken from it cannot be trusted: the movie is refused
// and nothing written from it stays.

#include <sys/wait.h>
#include <unistd.h>

#include "support/ChangedMovie.h"
#include "support/ExtractFixture.h"
#include "swf/MovieImage.h"

using namespace testsupport;

namespace extracttest {
namespace {

enum class Change { None, SameSizeInPlace, TruncatedAndWritten, Replaced };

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
    ChangingMovie(c.large, 1).WriteTo(moviePath);
    ChangingMovie(c.large, 50).WriteTo(dir.File("other.swf"));
    ASSERT_EQ(ReadFile(moviePath).size(), ReadFile(dir.File("other.swf")).size());

    const MovieLoad load = LoadMovieFile(moviePath);
    ASSERT_TRUE(load.movie) << load.refusal;
    EXPECT_EQ(load.movie->IsMapped(), c.large);
    ASSERT_TRUE(ChangeMovie(c.change, dir.File("other.swf"), moviePath));
    std::remove(dir.File("other.swf").c_str());

    const MovieResult result = ExtractLoaded(*load.movie);
    if (c.change == Change::None) {
        EXPECT_EQ(result.refusal, Reason());
        EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.wav", "intro_002.wav", "intro_003.wav"}));
        EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), Pattern(100, 1));
        return;
    }
    EXPECT_EQ(result.refusal, Reason(ReasonCode::FileChanged));
    EXPECT_TRUE(result.produced.empty());
    EXPECT_TRUE(result.unwritten.empty());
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
    ChangingMovie(false, 1).WriteTo(moviePath);
    {
        const MovieLoad load = LoadMovieFile(moviePath);
        ASSERT_TRUE(load.movie) << load.refusal;
        ASSERT_EQ(std::remove(moviePath.c_str()), 0);
        EXPECT_EQ(ExtractLoaded(*load.movie).refusal, Reason(ReasonCode::FileChanged));
        EXPECT_EQ(dir.List(), std::vector<std::string>{});
    }

    ChangingMovie(false, 1).WriteTo(moviePath);
    EXPECT_TRUE(swf.ExtractSounds(moviePath, {}));
    EXPECT_EQ(swf.Refusal(), Reason());
    EXPECT_EQ(swf.Produced().size(), 3u);
}

}  // namespace
}  // namespace extracttest
