// sonfex-cli with speech sounds (--speech and the notes without it), the
// manifest of --json, --lenient, and --jobs giving the files and lines of
// one job. Arguments go straight to the program, no shell between.

#include <sys/stat.h>

#include <cstdlib>

extern "C" {
#include <libavcodec/version.h>
}

#include "support/CliRun.h"
#include "support/SpeechCodecs.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

// The lines of a run with a folder taken out, so that runs into different
// folders compare.
std::string WithoutPrefix(std::string text, const std::string& prefix) {
    for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
    return text;
}

Bytes NellyData(uint32_t frames, uint32_t rate) {
    return Joined(EncodeSpeech(SpeechKind::Nellymoser, rate, 1, SpeechTone(frames, 1, rate)));
}

// A Nellymoser event sound (character 3), then an MP3 one (character 5).
SwfWriter NellyThenMp3() {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(3, SoundFlags(kFormatNelly, kRate22k, true, false), 4000, NellyData(4000, 22050)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(5, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, Pattern(9)))
        .End();
    return movie;
}

// Off by default: the numbering of the original design (the MP3 sound is
// _001), a note on stderr for each sound passed over, and exit status 0.
TEST(CliSpeech, SkippedSoundsKeepTheNumberingAndAreNoted) {
    TempDir dir;
    NellyThenMp3().WriteTo(dir.File("a.swf"));
    Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatSpeex, 0, true, false), 320));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Pattern(70)));
    Append(sprite, EncodeTag(kTagEnd, {}));
    SwfWriter()
        .Tag(kTagDefineSprite, DefineSpriteBody(6, 1, sprite))
        .Tag(kTagDefineSound, DefineSoundBody(2, SoundFlags(12, 0, true, false), 10, Pattern(20)))
        .End()
        .WriteTo(dir.File("b.swf"));

    CliRun run = RunCli(dir, {"extract", dir.File("a.swf"), dir.File("b.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("a_001.mp3") + "\tmp3\t2\t16\t44100\t1152\n");
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("a.swf") + ": skipped a Nellymoser sound (character 3): --speech extracts it\n" +
                           "sonfex-cli: " + dir.File("b.swf") + ": skipped a Speex stream (sprite 6): --speech extracts it\n" +
                           "sonfex-cli: " + dir.File("b.swf") +
                           ": skipped a sound of format 12 (character 2): no decoder knows this format\n");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.swf", "a_001.mp3", "b.swf"}));

    std::remove(dir.File("a_001.mp3").c_str());
    run = RunCli(dir, {"extract", "--json", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], (nlohmann::json{{"type", "skipped"}, {"movie", dir.File("a.swf")}, {"soundFormat", 6},
                                        {"codec", "nellymoser"}, {"kind", "event"}, {"characterId", 3},
                                        {"timeline", 0}, {"exportNames", nlohmann::json::array()},
                                        {"reason", "--speech extracts it"}}));
    EXPECT_EQ(LineCount(run.err), 1u);
}

// With --speech the Nellymoser sound is _001.wav, a 16-bit WAV file of its
// declared frames, and the MP3 sound _002; with --mp3 too, both are MP3.
TEST(CliSpeech, SpeechTakesItsNumberInTagOrder) {
    TempDir dir;
    NellyThenMp3().WriteTo(dir.File("a.swf"));
    CliRun run = RunCli(dir, {"extract", "--speech", dir.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("a_001.wav") + "\twave\t1\t16\t22050\t4000\n" + dir.File("a_002.mp3") +
                           "\tmp3\t2\t16\t44100\t1152\n");
    EXPECT_EQ(run.err, "");
    const Bytes wav = ReadFile(dir.File("a_001.wav"));
    EXPECT_EQ(wav.size(), 44u + 4000 * 2);
    EXPECT_EQ(GetU32(wav, 24), 22050u);

    TempDir other;
    NellyThenMp3().WriteTo(other.File("a.swf"));
    run = RunCli(other, {"extract", "--speech", "--mp3", other.File("a.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(other.List(), (std::vector<std::string>{"a.swf", "a_001.mp3", "a_002.mp3"}));
    EXPECT_EQ(run.out.substr(0, run.out.find('\t', run.out.find('\t') + 1)), other.File("a_001.mp3") + "\tmp3");
}

// --speech reaches the movies inside a movie: with --embedded the Nellymoser
// sound of an embedded movie is written, byte for byte as extracting that
// movie on its own writes it; without --speech it is skipped with its note.
TEST(CliSpeech, TheSpeechSoundsOfEmbeddedMoviesAreWritten) {
    TempDir dir;
    const Bytes inner = NellyThenMp3().Build(false);
    SwfWriter().Tag(kTagDefineBinaryData, DefineBinaryDataBody(8, inner)).End().WriteTo(dir.File("game.swf"));
    WriteFile(dir.File("alone.swf"), inner);

    CliRun run = RunCli(dir, {"extract", "--speech", "--embedded", dir.File("game.swf"), dir.File("alone.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, dir.File("game_001.wav") + "\twave\t1\t16\t22050\t4000\n" + dir.File("game_002.mp3") +
                           "\tmp3\t2\t16\t44100\t1152\n" + dir.File("alone_001.wav") + "\twave\t1\t16\t22050\t4000\n" +
                           dir.File("alone_002.mp3") + "\tmp3\t2\t16\t44100\t1152\n");
    EXPECT_EQ(ReadFile(dir.File("game_001.wav")), ReadFile(dir.File("alone_001.wav")));

    TempDir other;
    SwfWriter().Tag(kTagDefineBinaryData, DefineBinaryDataBody(8, inner)).End().WriteTo(other.File("game.swf"));
    run = RunCli(other, {"extract", "--embedded", other.File("game.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, other.File("game_001.mp3") + "\tmp3\t2\t16\t44100\t1152\n");
    EXPECT_EQ(run.err, "sonfex-cli: " + other.File("game.swf") +
                           ": skipped a Nellymoser sound (character 3, embedded movie in binary data 8): --speech extracts it\n");
}

// Where libavcodec cannot be loaded, the speech sound is a sound that could
// not be written: its stderr line says why, exit status 1, and the other
// sounds are written as ever.
TEST(CliSpeech, WithoutLibavcodecTheSpeechSoundIsReported) {
    TempDir dir;
    NellyThenMp3().WriteTo(dir.File("a.swf"));
    mkdir(dir.File("lib").c_str(), 0755);
    const std::string fake = dir.File("lib/libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR));
    WriteFile(fake, Bytes{'n', 'o', 't', ' ', 'E', 'L', 'F'});
    setenv("LD_LIBRARY_PATH", dir.File("lib").c_str(), 1);
    const CliRun run = RunCli(dir, {"extract", "--speech", dir.File("a.swf")});
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir.File("a_002.mp3") + "\tmp3\t2\t16\t44100\t1152\n");
    const std::string line = "sonfex-cli: " + dir.File("a_001.wav") + ": cannot load libavcodec: " + fake;
    EXPECT_EQ(run.err.substr(0, line.size()), line) << run.err;
    EXPECT_EQ(LineCount(run.err), 1u);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.swf", "a_002.mp3", "lib"}));
}

// Damaged Speex data, in a stream block and inside an event sound: the
// sounds are written with what could be decoded, and stderr holds our note
// on each, in our form, never a line of the decoder's own.
TEST(CliSpeech, DamagedSpeexDataIsNotedInOurForm) {
    const std::vector<Bytes> packets = EncodeSpeech(SpeechKind::Speex, 16000, 1, SpeechTone(3200, 1, 16000), 2);
    ASSERT_EQ(packets.size(), 5u);
    const Bytes junk(40, 0x50);  // starts with the header of a frame of mode 10, which does not exist
    const uint8_t speex = SoundFlags(kFormatSpeex, 0, true, false);
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(speex, 640));
    for (size_t i = 0; i < packets.size(); ++i) {
        if (i == 2) movie.Tag(kTagSoundStreamBlock, junk);
        movie.Tag(kTagSoundStreamBlock, packets[i]);
    }
    const Bytes event = Joined({packets[0], packets[1], junk, packets[3], packets[4]});
    movie.Tag(kTagDefineSound, DefineSoundBody(7, speex, 3200, event)).End();

    TempDir dir, json;
    movie.WriteTo(dir.File("m.swf"));
    const CliRun run = RunCli(dir, {"extract", "--speech", dir.File("m.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("m_002.wav") + "\twave\t1\t16\t16000\t1280\n" + dir.File("m_001.wav") +
                           "\twave\t1\t16\t16000\t3200\n");
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("m_002.wav") +
                           ": damaged Speex data: 1280 of its 3200 sample frames could be decoded\n"
                           "sonfex-cli: " + dir.File("m_001.wav") +
                           ": damaged Speex data: 1 of its 6 blocks could not be decoded whole\n");
    // The stream holds every frame of its whole blocks, as a decoder told how
    // many frames each packet holds gives them; the event sound those of the
    // packets before the damage.
    const std::vector<int16_t> whole = DecodeSpeech(SpeechKind::Speex, 16000, 1, packets, 2);
    const std::vector<int16_t> before = DecodeSpeech(SpeechKind::Speex, 16000, 1, {packets[0], packets[1]}, 2);
    auto samples = [](const Bytes& wav) {
        std::vector<int16_t> out((wav.size() - 44) / 2);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(GetU16(wav, 44 + 2 * i));
        return out;
    };
    EXPECT_EQ(samples(ReadFile(dir.File("m_001.wav"))), whole);
    EXPECT_EQ(samples(ReadFile(dir.File("m_002.wav"))), before);

    movie.WriteTo(json.File("m.swf"));
    const CliRun jsonRun = RunCli(json, {"extract", "--speech", "--json", json.File("m.swf")});
    EXPECT_EQ(jsonRun.status, 0);
    const std::vector<nlohmann::json> lines = JsonLines(jsonRun.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], (nlohmann::json{{"type", "damaged"}, {"movie", json.File("m.swf")}, {"path", json.File("m_002.wav")},
                                        {"reason", "damaged Speex data: 1280 of its 3200 sample frames could be decoded"}}));
    EXPECT_EQ(lines[3]["type"], "damaged");
    EXPECT_EQ(LineCount(jsonRun.err), 2u);
}

// The manifest: an exported event sound carries its id and names, a stream
// in a sprite the sprite's id and names; a script renames by them.
TEST(CliSpeech, ManifestOfExportedSoundsAndStreams) {
    TempDir dir;
    const uint8_t mulaw = SoundFlags(kFormatMuLaw, kRate11k, true, false);
    const Bytes g711 = Joined(EncodeSpeech(SpeechKind::MuLaw, 11025, 1, SpeechTone(2048, 1, 11025)));
    Bytes sprite = EncodeTag(kTagSoundStreamHead2, SoundStreamHeadBody(mulaw, 1024));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Bytes(g711.begin(), g711.begin() + 1024)));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Bytes(g711.begin() + 1024, g711.end())));
    Append(sprite, EncodeTag(kTagEnd, {}));
    SwfWriter()
        .Tag(kTagDefineSound, DefineSoundBody(41, SoundFlags(kFormatNelly16k, 0, true, false), 1024, NellyData(1024, 16000)))
        .Tag(kTagDefineSprite, DefineSpriteBody(42, 1, sprite))
        .Tag(kTagExportAssets, NamesBody({{41, "hello"}}))
        .Tag(kTagSymbolClass, NamesBody({{42, "fx.Rain"}, {41, "voice.Hello"}}))
        .End()
        .WriteTo(dir.File("m.swf"));
    const CliRun run = RunCli(dir, {"extract", "--speech", "--json", dir.File("m.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    const nlohmann::json event = {{"type", "sound"}, {"movie", dir.File("m.swf")}, {"path", dir.File("m_001.wav")},
                                  {"format", "wave"}, {"channels", 1}, {"bitsPerSample", 16}, {"sampleRate", 16000},
                                  {"sampleFrames", 1024}, {"codec", "nellymoser"}, {"kind", "event"},
                                  {"characterId", 41}, {"timeline", 0}, {"exportNames", {"hello", "voice.Hello"}},
                                  {"starts", nlohmann::json::array()}, {"buttons", nlohmann::json::array()}};
    const nlohmann::json stream = {{"type", "sound"}, {"movie", dir.File("m.swf")}, {"path", dir.File("m_002.wav")},
                                   {"format", "wave"}, {"channels", 1}, {"bitsPerSample", 16}, {"sampleRate", 11025},
                                   {"sampleFrames", 2048}, {"codec", "g711-mulaw"}, {"kind", "stream"},
                                   {"timeline", 42}, {"exportNames", {"fx.Rain"}}, {"startFrame", 0},
                                   {"startSeconds", 0.0}};
    EXPECT_EQ(lines[0], event);
    EXPECT_EQ(lines[1], stream);
}

// A movie shorter than its header says is refused as it always was; with
// --lenient it is read as far as it goes, with a note, and the run is well.
TEST(CliSpeech, LenientReadsAMovieShorterThanItsHeader) {
    TempDir dir;
    const uint8_t pcm = SoundFlags(kFormatRaw, kRate11k, false, false);
    Bytes image = SwfWriter()
                      .Tag(kTagDefineSound, DefineSoundBody(1, pcm, 100, Pattern(100)))
                      .Tag(kTagDefineSound, DefineSoundBody(2, pcm, 5000, Pattern(5000)))
                      .End()
                      .Image(104857600);  // what ffmpeg's muxer writes for audio-only movies
    image.resize(image.size() - 1000);
    const std::string size = std::to_string(image.size());
    WriteFile(dir.File("cut.swf"), image);

    CliRun run = RunCli(dir, {"extract", dir.File("cut.swf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("cut.swf") + ": shorter than its header says: the file holds " + size +
                           " bytes, its header says 104857600 bytes\n");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"cut.swf"}));

    run = RunCli(dir, {"extract", "--lenient", dir.File("cut.swf")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, dir.File("cut_001.wav") + "\twave\t1\t8\t11025\t100\n");
    EXPECT_EQ(run.err, "sonfex-cli: " + dir.File("cut.swf") + ": shorter than its header says: read the " + size +
                           " bytes the file holds of the 104857600 bytes its header says\n");
}

// Movies of one name from several folders into one --out folder, and two
// spellings of one folder beside the movies: every run of four jobs gives the
// names, files and lines of one job, WAV files or MP3 or FLAC files.
TEST(CliSpeech, JobsGiveTheFilesAndLinesOfOneJob) {
    TempDir in;
    std::vector<std::string> movies;
    for (int i = 0; i < 8; ++i) {
        const std::string folder = in.File("f" + std::to_string(i));
        mkdir(folder.c_str(), 0755);
        SwfWriter movie;
        // The first movies are the longest, so that later ones would finish first.
        const int sounds = 12 - i;
        for (int k = 0; k < sounds; ++k) {
            const uint32_t frames = 20000 - 2000 * i + 100 * k;
            movie.Tag(kTagDefineSound, DefineSoundBody(uint16_t(k + 1), SoundFlags(kFormatRaw, kRate22k, true, false),
                                                        frames, SinePcm16(frames, 1, 22050, 100.0 + 30 * i + k)));
        }
        movie.End().WriteTo(folder + "/same.swf");
        movies.push_back(folder + "/same.swf");
        if (i % 2 == 0) {
            TwoSoundMovie().WriteTo(folder + "/other" + std::to_string(i) + ".swf");
            movies.push_back(folder + "/other" + std::to_string(i) + ".swf");
        }
    }
    // The same movie again, through another spelling of its folder.
    movies.push_back(in.File("f1/../f1/same.swf"));

    for (const std::string conversion : {"", "--mp3", "--flac"}) {
        SCOPED_TRACE(conversion.empty() ? "WAV" : conversion);
        std::string expectedOut, expectedErr;
        std::vector<std::pair<std::string, Bytes>> expectedFiles;
        for (int runIndex = 0; runIndex < 4; ++runIndex) {
            TempDir out;
            std::vector<std::string> args = {"extract", "--jobs", runIndex == 0 ? "1" : "4", "--out", out.File("s")};
            if (!conversion.empty()) args.push_back(conversion);
            args.insert(args.end(), movies.begin(), movies.end());
            const CliRun run = RunCli(out, args);
            EXPECT_EQ(run.status, 0) << run.err;
            const std::string lines = WithoutPrefix(run.out, out.File("s"));
            std::vector<std::pair<std::string, Bytes>> files;
            for (const std::string& name : ListOf(out.File("s"))) files.emplace_back(name, ReadFile(out.File("s/" + name)));
            if (runIndex == 0) {
                expectedOut = lines;
                expectedErr = run.err;
                expectedFiles = files;
                EXPECT_EQ(LineCount(lines), 8 * 12 - 28 + 4 * 2 + 11);
                continue;
            }
            EXPECT_EQ(lines, expectedOut) << "run " << runIndex;
            EXPECT_EQ(run.err, expectedErr);
            EXPECT_TRUE(files == expectedFiles) << "run " << runIndex << " wrote other files";
        }
    }

    // Beside the movies, a folder given in two spellings is one folder. Run
    // again, each movie finds its own files of the first run, none another's.
    for (int runIndex = 0; runIndex < 2; ++runIndex) {
        const CliRun run = RunCli(in, {"extract", "--jobs", "4", in.File("f1/same.swf"), in.File("f1/./same.swf"),
                                       in.File("f1/../f1/same.swf")});
        EXPECT_EQ(run.status, 0);
        std::vector<std::string> names;
        for (const std::string& name : ListOf(in.File("f1"))) {
            if (name.size() > 4 && name.substr(name.size() - 4) == ".wav") names.push_back(name);
        }
        EXPECT_EQ(names.size(), 33u);
        // In input order: the first movie took 001 to 011, the second 012 to 022.
        EXPECT_EQ(run.out.substr(0, run.out.find('\t')), in.File("f1/same_001.wav"));
        const size_t twelfth = [&] {
            size_t at = 0;
            for (int line = 0; line < 11; ++line) at = run.out.find('\n', at) + 1;
            return at;
        }();
        EXPECT_EQ(run.out.substr(twelfth, run.out.find('\t', twelfth) - twelfth), in.File("f1/./same_012.wav"));
    }
}

}  // namespace
}  // namespace extracttest
