// Memory that runs out while a movie is walked (ulimit -v): the movie is
// refused with the reason, as the window and the command line show it, and
// nothing written from it stays. The limit is set in a child process.

#include "support/ExtractFixture.h"
#include "support/Sanitizers.h"

using namespace testsupport;

namespace extracttest {
namespace {

// Two sounds, then a million sounds of a format no decoder knows, each to be
// listed as skipped: some 40 MiB of list for a movie of 9 MiB.
TEST_F(ExtractTest, AMovieThatMemoryRunsOutForIsRefusedAndLeavesNothing) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "RLIMIT_AS and AddressSanitizer do not go together";
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(1000, 1))).Tag(kTagDefineSound, Pcm8Sound(Pattern(1000, 2)));
    for (int i = 0; i < 1000000; ++i) movie.Tag(kTagDefineSound, DefineSoundBody(3, SoundFlags(15, 0, false, false), 0, {}));
    movie.End().WriteTo(moviePath);

    const Extraction limited = ExtractWithMemoryRoom(moviePath, false, 32 << 20);
    EXPECT_FALSE(limited.loaded);
    EXPECT_EQ(limited.refusal, Reason(ReasonCode::OutOfMemory));
    EXPECT_TRUE(limited.produced.empty());
    EXPECT_EQ(Outputs(), std::vector<std::string>{});

    // With room, the same movie gives its two sounds.
    const Extraction roomy = ExtractWithMemoryRoom(moviePath, false, 512 << 20);
    EXPECT_TRUE(roomy.loaded) << roomy.refusal;
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.wav", "intro_002.wav"}));
}

}  // namespace
}  // namespace extracttest
