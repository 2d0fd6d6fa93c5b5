// A large uncompressed movie is mapped rather than read. Should another
// program cut the file short while it is mapped, the extraction must not end
// with SIGBUS: the movie is refused as unreadable, and nothing written from
// it stays, as when a movie shrinks while it is read.

#include <sys/stat.h>
#include <unistd.h>

#include "support/ExtractFixture.h"
#include "swf/MovieImage.h"

using namespace testsupport;

namespace extracttest {
namespace {

class MappedMovie : public ExtractTest {
protected:
    static void SetUpTestSuite() { AllowMappedMovies(); }

    // A small event sound, a stream of about 3 MB, another event sound.
    void WriteMovie() {
        SwfWriter movie;
        movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(100, 1)))
            .Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, true), 3675));
        for (int i = 0; i < 200; ++i) movie.Tag(kTagSoundStreamBlock, Pattern(14700, static_cast<uint8_t>(i)));
        movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(100, 2))).End().WriteTo(moviePath);
        movieSize = ReadFile(moviePath).size();
    }

    size_t movieSize = 0;
};

// Cut to nothing, to half (the walk runs into pages past the new end), and
// by one byte (inside the last page, whose tail then reads as zeros without
// any fault).
TEST_F(MappedMovie, CutShortAfterLoadingIsAReadError) {
    WriteMovie();
    for (const size_t kept : {size_t{0}, movieSize / 2, movieSize - 1}) {
        SCOPED_TRACE(kept);
        {
            const MovieLoad load = LoadMovieFile(moviePath);
            ASSERT_TRUE(load.movie) << load.refusal;
            ASSERT_TRUE(load.movie->IsMapped());
            ASSERT_EQ(truncate(moviePath.c_str(), static_cast<off_t>(kept)), 0);

            const MovieResult result = ExtractLoaded(*load.movie);
            EXPECT_EQ(result.refusal, Reason(ReasonCode::FileShrank));
            EXPECT_TRUE(result.produced.empty());
            EXPECT_TRUE(result.unwritten.empty());
            EXPECT_EQ(Outputs(), std::vector<std::string>{});
        }
        WriteMovie();
    }
}

// The same movie left alone gives its three sounds; one that is read into
// memory (too small to be mapped) and cut after loading cannot have been
// affected by the cut, but is no longer the movie that was read: refused
// all the same, as a movie written while it is read is.
TEST_F(MappedMovie, WholeMovieIsExtractedAndACutReadMovieIsRefused) {
    WriteMovie();
    const MovieLoad whole = LoadMovieFile(moviePath);
    ASSERT_TRUE(whole.movie) << whole.refusal;
    EXPECT_EQ(ExtractLoaded(*whole.movie).refusal, Reason());
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.wav", "intro_002.wav", "intro_003.wav"}));

    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(5000, 3))).End().WriteTo(dir.File("small.swf"));
    const MovieLoad small = LoadMovieFile(dir.File("small.swf"));
    ASSERT_TRUE(small.movie) << small.refusal;
    EXPECT_FALSE(small.movie->IsMapped());
    ASSERT_EQ(truncate(dir.File("small.swf").c_str(), 0), 0);
    EXPECT_EQ(ExtractLoaded(*small.movie).refusal, Reason(ReasonCode::FileChanged));
    EXPECT_FALSE(PathExists(dir.File("small_001.wav")));
}

// A fault outside any mapped movie still ends the program as it would have
// (by the signal, or through the handler that was there before, such as a
// sanitizer's).
TEST(MappedMovieGuard, OtherFaultsStillEndTheProgram) {
    AllowMappedMovies();
    EXPECT_DEATH(raise(SIGBUS), "");
}

}  // namespace
}  // namespace extracttest
