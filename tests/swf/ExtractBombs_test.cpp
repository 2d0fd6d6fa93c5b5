// Movies built to give millions: a kilobyte of ZWS movies nesting four
// copies of the level below fifteen levels deep, and the same sixteen deep
// with every leaf one level past the depth bound. The budgets of one movie
// (movies read, bytes, files) end them with one reason, quickly, in bounded
// memory and with a few reports and a sum; the outer movie's own sounds are
// written all the same, also under a limit on memory.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "support/ExtractFixture.h"
#include "support/Sanitizers.h"

using namespace testsupport;

namespace extracttest {
namespace {

// levels ZWS movies, each holding four copies of the level below, over an
// uncompressed movie of one sound; the outer one has a sound of its own.
Bytes Bomb(int levels) {
    Bytes movie = SwfWriter().Raw(EventSoundTag(1, Pattern(8, 1))).End().Build(Compression::None);
    for (int level = 1; level <= levels; ++level) {
        SwfWriter holder;
        if (level == levels) holder.Raw(EventSoundTag(1, Pattern(20, 2)));
        for (uint16_t copy = 1; copy <= 4; ++copy) holder.Raw(BinaryDataTag(copy, movie));
        movie = holder.End().Build(Compression::Lzma);
    }
    return movie;
}

using BombTest = ExtractTest;

// Fifteen levels: 4^15 leaves in about a kilobyte. The first 4096 movies are
// read and their sounds written; the rest are refused unread, ten reported
// and the others summed up.
TEST_F(BombTest, FifteenLevelsEndAtTheMoviesRead) {
    const Bytes bomb = Bomb(15);
    EXPECT_LT(bomb.size(), 4096u);
    WriteFile(moviePath, bomb);
    options.embedded = true;
    ASSERT_TRUE(ExtractFile());
    const MovieResult& result = swf.Result();
    EXPECT_EQ(result.produced.front().origin.embeddedIn, std::vector<uint16_t>{});  // the movie's own sound first
    EXPECT_EQ(WavSamples(ReadFile(result.produced.front().path)), Pattern(20, 2));
    // Depth first: the leaves among the 4096 movies read give a sound each.
    EXPECT_GT(result.produced.size(), 1000u);
    EXPECT_LE(result.produced.size(), 1u + kEmbeddedMoviesBudget);
    EXPECT_EQ(Outputs().size(), result.produced.size());
    size_t refused = 0;
    for (const EmbeddedMovieReport& report : result.embeddedReports) {
        refused += report.refused ? 1 : 0;
        EXPECT_EQ(report.reason, Reason::Numbers(ReasonCode::TooManyEmbeddedMovies, kEmbeddedMoviesBudget));
    }
    EXPECT_EQ(refused, kShownEmbeddedRefusals);
    ASSERT_EQ(result.moreRefused.byReason.size(), 1u);
    EXPECT_EQ(result.moreRefused.byReason[0].first.code, ReasonCode::TooManyEmbeddedMovies);
    EXPECT_GT(result.moreRefused.count, 0u);
    EXPECT_LT(result.moreRefused.count, 4u * kEmbeddedMoviesBudget);  // found unread, never the 4^15
    EXPECT_FALSE(result.stopped);
}

// Sixteen levels and the leaves one past the depth bound: each movie at the
// bound reports its four movies too deep; past ten the refusals are summed
// up by reason, and the movies read stop at the budget. Only the outer
// movie's own sound is written.
TEST_F(BombTest, SixteenLevelsPastTheDepthAreSummedUp) {
    WriteFile(moviePath, Bomb(kMaxEmbeddingDepth + 1));
    options.embedded = true;
    ASSERT_TRUE(ExtractFile());
    const MovieResult& result = swf.Result();
    ASSERT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    ASSERT_EQ(result.embeddedReports.size(), kShownEmbeddedRefusals);
    EXPECT_EQ(result.embeddedReports[0].embeddedIn, std::vector<uint16_t>(kMaxEmbeddingDepth + 1, 1));
    for (const EmbeddedMovieReport& report : result.embeddedReports)
        EXPECT_EQ(report.reason, Reason::Numbers(ReasonCode::EmbeddedTooDeep, kMaxEmbeddingDepth));
    ASSERT_EQ(result.moreRefused.byReason.size(), 2u);
    EXPECT_EQ(result.moreRefused.byReason[0].first.code, ReasonCode::EmbeddedTooDeep);
    EXPECT_EQ(result.moreRefused.byReason[1].first, Reason::Numbers(ReasonCode::TooManyEmbeddedMovies, kEmbeddedMoviesBudget));
    EXPECT_EQ(result.moreRefused.byReason[0].second + result.moreRefused.byReason[1].second, result.moreRefused.count);
    // Each of the 4096 movies read holds four: that bounds what is found unread.
    EXPECT_LE(kShownEmbeddedRefusals + result.moreRefused.count, 4u * kEmbeddedMoviesBudget);
}

// A movie gives no more files than its budget: past them its extraction
// stops with that reason, the files written staying.
TEST_F(BombTest, TheFilesOfOneMovieStopAtTheirBudget) {
    WriteFile(moviePath, Bomb(6));
    options.embedded = true;
    limits.files = 100;
    ASSERT_TRUE(ExtractFile());
    EXPECT_EQ(swf.Produced().size(), 100u);
    EXPECT_EQ(Outputs().size(), 100u);
    EXPECT_EQ(swf.Result().stopped, Reason::Numbers(ReasonCode::TooManyFiles, 100));
    EXPECT_TRUE(swf.Result().unwritten.empty());
}

// Under a limit on memory (300 MiB, as ulimit -v gives) both bombs end as
// without it: the movie is not refused, its own sound is written.
TEST_F(BombTest, UnderALimitOnMemoryTheMoviesOwnSoundsStay) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "RLIMIT_AS does not bind under AddressSanitizer";
    for (const int levels : {15, kMaxEmbeddingDepth + 1}) {
        SCOPED_TRACE(levels);
        for (const std::string& name : Outputs()) std::remove(dir.File(name).c_str());
        WriteFile(moviePath, Bomb(levels));
        const std::vector<std::string> lines = ExtractWithMemoryLimit(moviePath, 300u << 20);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "P" + Out(1, ".wav"));
        for (const std::string& line : lines) EXPECT_NE(line[0], 'E') << line;  // the movie is not refused
    }
}

}  // namespace
}  // namespace extracttest
