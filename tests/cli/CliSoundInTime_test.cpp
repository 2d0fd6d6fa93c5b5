// sonfex-cli's options of sound in time: --flac (and its usage error with
// --mp3), --timeline, --soundtrack, and the cue sheet of --json: exit
// status, the lines on stdout and stderr, and the files left.

#include "support/CliRun.h"
#include "support/FlacReader.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

Bytes Show() { return EncodeTag(kTagShowFrame, {}); }

const uint8_t kPcm8 = SoundFlags(kFormatRaw, kRate5k, false, false);

// At 12 frames a second: a stream with blocks in frames 0 and 3 (two frames
// without), an event sound started in frame 1.
SwfWriter TimedMovie() {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(kPcm8, 10))
        .Tag(kTagSoundStreamBlock, Pattern(10))
        .Tag(kTagDefineSound, DefineSoundBody(4, kPcm8, 20, Pattern(20, 3)))
        .Raw(Show())
        .Tag(kTagStartSound, StartSoundBody(4))
        .Raw(Show())
        .Raw(Show())
        .Tag(kTagSoundStreamBlock, Pattern(10, 5))
        .Raw(Show())
        .End();
    return movie;
}

TEST(CliSoundInTime, FlacWithMp3IsAUsageError) {
    TempDir dir;
    TimedMovie().WriteTo(dir.File("a.swf"));
    const CliRun run = RunCli(dir, {"extract", "--flac", "--mp3", dir.File("a.swf")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "sonfex-cli: --flac and --mp3 cannot be used together\n");
    EXPECT_NE(run.err.find("usage: sonfex-cli extract [--mp3 | --flac] [--timeline] [--soundtrack]"), std::string::npos);
    EXPECT_EQ(ListOf(dir.Path()), std::vector<std::string>{"a.swf"});
}

// Every file that would be WAV is FLAC, listed as "flac", with the numbers
// it would have had; the MP3 event sound stays MP3.
TEST(CliSoundInTime, FlacWritesFlacFiles) {
    TempDir dir;
    TwoSoundMovie().WriteTo(dir.File("a.swf"));
    const CliRun run = RunCli(dir, {"extract", "--flac", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, dir.File("a_002.mp3") + "\tmp3\t2\t16\t44100\t1152\n" + dir.File("a_001.flac") + "\tflac\t1\t16\t22050\t8\n");
    EXPECT_EQ(ListOf(dir.Path()), (std::vector<std::string>{"a.swf", "a_001.flac", "a_002.mp3"}));
    const DecodedFlac flac = ReadFlacFile(dir.File("a_001.flac"));
    EXPECT_TRUE(flac.ok);
    EXPECT_EQ(flac.totalSamples, 8u);

    // encode takes the FLAC file as it takes a WAV file.
    const CliRun encode = RunCli(dir, {"encode", dir.File("a_001.flac"), dir.File("a.mp3")});
    EXPECT_EQ(encode.status, 0);
    EXPECT_EQ(encode.out, "8\t22050\n");
    EXPECT_EQ(encode.err, "");
    EXPECT_TRUE(PathExists(dir.File("a.mp3")));
}

// The stream's file holds the two frames without a block as silence:
// 2 × 5512 / 12 = 918 sample frames.
TEST(CliSoundInTime, TimelineFillsTheGaps) {
    TempDir dir;
    TimedMovie().WriteTo(dir.File("a.swf"));
    const CliRun run = RunCli(dir, {"extract", "--timeline", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, dir.File("a_002.wav") + "\twave\t1\t8\t5512\t20\n" + dir.File("a_001.wav") + "\twave\t1\t8\t5512\t938\n");
    const Bytes samples = WavSamples(ReadFile(dir.File("a_001.wav")));
    Bytes expected = Pattern(10);
    expected.insert(expected.end(), 918, 0x80);
    Append(expected, Pattern(10, 5));
    EXPECT_EQ(samples, expected);
}

// The soundtrack is listed after the movie's sounds, as a "soundtrack"
// object with --json; a name already taken is passed over.
TEST(CliSoundInTime, SoundtrackIsWrittenAndListed) {
    TempDir dir;
    TimedMovie().WriteTo(dir.File("a.swf"));
    WriteFile(dir.File("a_soundtrack.wav"), Pattern(3));
    CliRun run = RunCli(dir, {"extract", "--soundtrack", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Four frames of 3675 output frames, and nothing plays past them.
    EXPECT_EQ(run.out, dir.File("a_002.wav") + "\twave\t1\t8\t5512\t20\n" + dir.File("a_001.wav") + "\twave\t1\t8\t5512\t20\n" +
                           dir.File("a_soundtrack_2.wav") + "\twave\t2\t16\t44100\t14700\n");
    EXPECT_EQ(ReadFile(dir.File("a_soundtrack.wav")), Pattern(3));

    TempDir jsonDir;
    TimedMovie().WriteTo(jsonDir.File("a.swf"));
    run = RunCli(jsonDir, {"extract", "--json", "--soundtrack", "--flac", jsonDir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], (nlohmann::json{{"type", "soundtrack"}, {"movie", jsonDir.File("a.swf")},
                                        {"path", jsonDir.File("a_soundtrack.flac")}, {"format", "flac"}, {"channels", 2},
                                        {"bitsPerSample", 16}, {"sampleRate", 44100}, {"sampleFrames", 14700},
                                        {"seconds", 14700 / 44100.0}, {"sources", 2}, {"scriptsLeftOut", false}}));
    EXPECT_TRUE(ReadFlacFile(jsonDir.File("a_soundtrack.flac")).ok);

    // With --mp3 it is converted like every WAV file.
    TempDir mp3Dir;
    TimedMovie().WriteTo(mp3Dir.File("a.swf"));
    run = RunCli(mp3Dir, {"extract", "--mp3", "--soundtrack", mp3Dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ListOf(mp3Dir.Path()), (std::vector<std::string>{"a.swf", "a_001.mp3", "a_002.mp3", "a_soundtrack.mp3"}));
}

// The cue sheet: a stream's first frame on its timeline (a sprite's here)
// and its time; an event sound's starts on the main timeline and in
// sprites (by StartSound and by StartSound2 through its class name), each
// with its sound info, and the button state changes that play it.
TEST(CliSoundInTime, JsonGivesTheCueSheet) {
    TempDir dir;
    TestSoundInfo full;
    full.syncNoMultiple = true;
    full.inPoint = 441;
    full.outPoint = 88200;
    full.loopCount = 3;
    full.envelope = {{0, 32768, 0}, {44100, 16384, 32768}};
    TestSoundInfo stop;
    stop.syncStop = true;
    Bytes sprite;
    Append(sprite, Show());
    Append(sprite, EncodeTag(kTagStartSound2, StartSound2Body("fx.Bang", stop)));
    Append(sprite, Show());
    Append(sprite, EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(kPcm8, 10)));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Pattern(10)));
    Append(sprite, Show());
    Append(sprite, EncodeTag(kTagEnd, {}));
    SwfWriter movie;
    movie.FrameRate(128, 24)  // 24.5 frames a second
        .Tag(kTagDefineSound, DefineSoundBody(4, kPcm8, 20, Pattern(20)))
        .Tag(kTagSymbolClass, NamesBody({{4, "fx.Bang"}}))
        .Tag(kTagDefineSound, DefineSoundBody(5, kPcm8, 20, Pattern(20, 2)))
        .Tag(kTagDefineButtonSound, DefineButtonSoundBody(12, {0, 4, 4, 0}))
        .Tag(kTagDefineSprite, DefineSpriteBody(7, 3, sprite))
        .Raw(Show())
        .Raw(Show())
        .Tag(kTagStartSound, StartSoundBody(4, full))
        .Raw(Show())
        .End();
    movie.WriteTo(dir.File("a.swf"));
    const CliRun run = RunCli(dir, {"extract", "--json", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json starts = {
        {{"timeline", 7}, {"frame", 1}, {"seconds", 1 / 24.5}, {"syncStop", true}, {"syncNoMultiple", false}, {"envelope", none}},
        {{"timeline", 0}, {"frame", 2}, {"seconds", 2 / 24.5}, {"syncStop", false}, {"syncNoMultiple", true},
         {"inPoint", 441}, {"outPoint", 88200}, {"loopCount", 3},
         {"envelope", {{{"position44", 0}, {"left", 32768}, {"right", 0}}, {{"position44", 44100}, {"left", 16384}, {"right", 32768}}}}},
    };
    EXPECT_EQ(lines[0]["path"], dir.File("a_001.wav"));
    EXPECT_EQ(lines[0]["starts"], starts);
    EXPECT_EQ(lines[0]["buttons"], (nlohmann::json{{{"button", 12}, {"state", "idleToOverUp"}},
                                                   {{"button", 12}, {"state", "overUpToOverDown"}}}));
    EXPECT_EQ(lines[1]["path"], dir.File("a_002.wav"));
    EXPECT_EQ(lines[1]["starts"], none);
    EXPECT_EQ(lines[1]["buttons"], none);
    EXPECT_EQ(lines[2]["kind"], "stream");
    EXPECT_EQ(lines[2]["timeline"], 7);
    EXPECT_EQ(lines[2]["startFrame"], 2);
    EXPECT_EQ(lines[2]["startSeconds"], 2 / 24.5);
    EXPECT_FALSE(lines[2].contains("starts"));
}

TEST(CliSoundInTime, HelpNamesTheOptions) {
    TempDir dir;
    const CliRun run = RunCli(dir, {"--help"});
    for (const char* text : {"--flac", "--timeline", "--soundtrack", "\"startFrame\"", "\"starts\"", "\"buttons\"", "\"soundtrack\""})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace extracttest
