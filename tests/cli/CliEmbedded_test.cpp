// sonfex-cli and the movies inside movies: --embedded with its JSON and its
// reports, the note without it, probe's count, and --jobs giving the files
// and lines of one job. Arguments go straight to the program, no shell
// between.

#include "support/CliRun.h"

using namespace testsupport;

namespace extracttest {
namespace {

// A movie of one sound (character 3), inside a movie of a sound (character
// 2) and a sound of format 12 (character 7) in binary data 9.
Bytes TwoLevels() {
    const Bytes inner = SwfWriter().Raw(EventSoundTag(3, Pattern(12, 3))).End().Build(Compression::None);
    return SwfWriter()
        .Raw(EventSoundTag(2, Pattern(11, 2)))
        .Raw(EventSoundTag(7, Pattern(20), SoundFlags(12, 0, true, false)))
        .Raw(BinaryDataTag(9, inner))
        .End()
        .Build(Compression::Zlib);
}

// A movie of a sound (character 4, 40 frames) whose compressed stream ends
// in the tag after it.
Bytes CutMovie() {
    Bytes cut = SwfWriter().Raw(EventSoundTag(4, Pattern(40, 4))).Tag(kTagProtect, Pattern(400, 5)).End().Build(Compression::Zlib);
    cut.resize(cut.size() - 30);
    return cut;
}

// Sound 1; binary data 5 holding TwoLevels; binary data 6 holding a movie
// whose compressed stream ends early.
SwfWriter Game() {
    const Bytes cut = CutMovie();
    SwfWriter game;
    game.Raw(EventSoundTag(1, Pattern(10, 1))).Raw(BinaryDataTag(5, TwoLevels())).Raw(BinaryDataTag(6, cut)).End();
    return game;
}

std::string CutReason(const std::string& folder) {
    // The words the program gives for the movie as a file of its own.
    const std::string cut = folder + "/cut.swf";
    WriteFile(cut, CutMovie());
    testsupport::TempDir scratch;
    const CliRun run = RunCli(scratch, {"extract", cut});
    std::remove(cut.c_str());
    const std::string head = "sonfex-cli: " + cut + ": ";
    EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
    return run.err.substr(head.size(), run.err.size() - head.size() - 1);
}

// Without --embedded nothing of the files changes; each movie holding
// embedded movies gets one note saying how many were not searched and what
// searches them, and a "skipped" object with --json. Not a failure.
TEST(CliEmbedded, WithoutTheOptionOneNotePerMovie) {
    TempDir dir;
    Game().WriteTo(dir.File("game.swf"));
    SwfWriter()
        .Raw(BinaryDataTag(4, SwfWriter().Raw(EventSoundTag(2, Pattern(9))).End().Build(Compression::Lzma)))
        .Raw(EventSoundTag(1, Pattern(10, 1)))
        .End()
        .WriteTo(dir.File("one.swf"));
    SwfWriter().Raw(EventSoundTag(1, Pattern(10, 1))).End().WriteTo(dir.File("plain.swf"));

    CliRun run = RunCli(dir, {"extract", dir.File("game.swf"), dir.File("one.swf"), dir.File("plain.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("game_001.wav") + "\twave\t1\t8\t11025\t10\n" + dir.File("one_001.wav") +
                           "\twave\t1\t8\t11025\t10\n" + dir.File("plain_001.wav") + "\twave\t1\t8\t11025\t10\n");
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("game.swf") +
                           ": 2 embedded movies not searched for sounds: --embedded extracts them\n"
                           "sonfex-cli: " + dir.File("one.swf") +
                           ": 1 embedded movie not searched for sounds: --embedded extracts it\n");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"game.swf", "game_001.wav", "one.swf", "one_001.wav", "plain.swf",
                                                    "plain_001.wav"}));

    run = RunCli(dir, {"extract", "--json", "--out", dir.File("json"), dir.File("game.swf")});
    EXPECT_EQ(run.status, 0);
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].contains("embeddedIn"));
    EXPECT_EQ(lines[1], (nlohmann::json{{"type", "skipped"}, {"movie", dir.File("game.swf")}, {"kind", "embedded-movies"},
                                        {"characterIds", nlohmann::json::array({5, 6})}, {"reason", "--embedded extracts them"}}));
    EXPECT_EQ(LineCount(run.err), 1u);
}

// With --embedded: the outer movie's sound, then the embedded movies' in tag
// order and depth first, each carrying the binary data ids that hold it; a
// skipped sound says where it is; a refused embedded movie is reported with
// its ids and fails the run; with --lenient it is read as far as it goes,
// with a note.
TEST(CliEmbedded, EmbeddedSoundsCarryWhereTheyAre) {
    TempDir dir;
    Game().WriteTo(dir.File("game.swf"));
    const std::string cutReason = CutReason(dir.Path());
    const std::string game = dir.File("game.swf");

    CliRun run = RunCli(dir, {"extract", "--embedded", "--json", game});
    EXPECT_EQ(run.status, 1);
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u);
    auto sound = [&](const char* name, int frames, int id, std::vector<int> in) {
        nlohmann::json object = {{"type", "sound"}, {"movie", game}, {"path", dir.File(name)}, {"format", "wave"},
                                 {"channels", 1}, {"bitsPerSample", 8}, {"sampleRate", 11025}, {"sampleFrames", frames},
                                 {"codec", "pcm"}, {"kind", "event"}, {"characterId", id}, {"timeline", 0},
                                 {"exportNames", nlohmann::json::array()}, {"starts", nlohmann::json::array()},
                                 {"buttons", nlohmann::json::array()}};
        if (!in.empty()) object["embeddedIn"] = in;
        return object;
    };
    EXPECT_EQ(lines[0], sound("game_001.wav", 10, 1, {}));
    EXPECT_EQ(lines[1], sound("game_002.wav", 11, 2, {5}));
    EXPECT_EQ(lines[2], sound("game_003.wav", 12, 3, {5, 9}));
    EXPECT_EQ(lines[3], (nlohmann::json{{"type", "skipped"}, {"movie", game}, {"soundFormat", 12}, {"codec", "unknown"},
                                        {"kind", "event"}, {"characterId", 7}, {"timeline", 0},
                                        {"exportNames", nlohmann::json::array()}, {"embeddedIn", nlohmann::json::array({5})},
                                        {"reason", "no decoder knows this format"}}));
    EXPECT_EQ(lines[4], (nlohmann::json{{"type", "refused"}, {"movie", game}, {"embeddedIn", nlohmann::json::array({6})}, {"reason", cutReason}}));
    const std::string skippedLine = "sonfex-cli: " + game +
                                    ": skipped a sound of format 12 (character 7, embedded movie in binary data 5): "
                                    "no decoder knows this format\n";
    EXPECT_EQ(run.err, skippedLine + "sonfex-cli: " + game + ": embedded movie in binary data 6: " + cutReason + "\n");
    for (const char* name : {"game_001.wav", "game_002.wav", "game_003.wav"}) std::remove(dir.File(name).c_str());

    run = RunCli(dir, {"extract", "--embedded", "--lenient", game});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LineCount(run.out), 4u);
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1), dir.File("game_004.wav") + "\twave\t1\t8\t11025\t40\n");
    EXPECT_EQ(run.err.substr(0, skippedLine.size()), skippedLine);
    EXPECT_EQ(run.err.substr(skippedLine.size()).rfind("sonfex-cli: " + game +
                                                       ": embedded movie in binary data 6: its compressed stream ends early: read the ", 0),
              0u)
        << run.err;
    EXPECT_EQ(LineCount(run.err), 2u);
}

// probe counts the movies inside each movie; one it cannot read whole gets
// "?" and a note, and the run does not fail for it.
TEST(CliEmbedded, ProbeCountsTheEmbeddedMovies) {
    TempDir dir;
    Game().WriteTo(dir.File("game.swf"));
    SwfWriter().Raw(EventSoundTag(1, Pattern(10))).End().WriteTo(dir.File("plain.swf"));
    Bytes cut = Game().Build(Compression::None);
    cut.resize(cut.size() - 20);
    WriteFile(dir.File("cut.swf"), cut);
    const CliRun run = RunCli(dir, {"probe", dir.File("game.swf"), dir.File("plain.swf"), dir.File("cut.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("game.swf") + "\t6\t550\t400\t12\t1\t2\n" + dir.File("plain.swf") + "\t6\t550\t400\t12\t1\t0\n" +
                           dir.File("cut.swf") + "\t6\t550\t400\t12\t1\t?\n");
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("cut.swf") + ": embedded movies not counted: shorter than its header says: the file holds " +
                           std::to_string(cut.size()) + " bytes, its header says " + std::to_string(cut.size() + 20) + " bytes\n");
}

// Movies of one name in three folders, extracted into one folder: any
// --jobs gives the names, files and lines of --jobs 1, embedded movies
// included.
TEST(CliEmbedded, JobsGiveTheFilesOfOneJob) {
    TempDir dir;
    for (const char* folder : {"a", "b", "c"}) {
        std::filesystem::create_directory(dir.File(folder));
        Game().WriteTo(dir.File(std::string(folder) + "/game.swf"));
    }
    const std::vector<std::string> movies = {dir.File("a/game.swf"), dir.File("b/game.swf"), dir.File("c/game.swf")};
    std::vector<std::string> one = {"extract", "--embedded", "--mp3", "--jobs", "1", "--out", dir.File("one")};
    std::vector<std::string> three = {"extract", "--embedded", "--mp3", "--jobs", "3", "--out", dir.File("three")};
    one.insert(one.end(), movies.begin(), movies.end());
    three.insert(three.end(), movies.begin(), movies.end());
    const CliRun first = RunCli(dir, one);
    const CliRun second = RunCli(dir, three);
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(second.status, 1);
    auto without = [](std::string text, const std::string& prefix) {
        for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
        return text;
    };
    EXPECT_EQ(LineCount(first.out), 9u);
    EXPECT_EQ(without(first.out, dir.File("one")), without(second.out, dir.File("three")));
    EXPECT_EQ(first.err, second.err);
    ASSERT_EQ(ListOf(dir.File("one")), ListOf(dir.File("three")));
    for (const std::string& name : ListOf(dir.File("one"))) {
        EXPECT_EQ(ReadFile(dir.File("one/" + name)), ReadFile(dir.File("three/" + name))) << name;
    }
}

}  // namespace
}  // namespace extracttest
