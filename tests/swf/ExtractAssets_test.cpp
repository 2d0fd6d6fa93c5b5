// The audio files of binary data (MP3, WAV, Ogg, FLAC): with the embedded
// option each is written as it stands, numbered on after the movie's sounds
// in the tag order of the binary data (embedded movies' sounds among them),
// listed as an asset with its binary data's id and export names. Without it
// nothing is written and they are listed for the note. Data that only
// begins like an audio file is passed over.

#include <gtest/gtest.h>

#include "support/AudioFileWriters.h"
#include "support/ExtractFixture.h"
#include "support/FlacWriter.h"
#include "support/Mp3Writer.h"
#include "support/OggVorbisEncoder.h"
#include "support/SpeechCodecs.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

// A tenth of a second of a 440 Hz tone, 22050 Hz mono.
std::vector<int16_t> Tone() { return SpeechTone(2205, 1, 22050); }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes PcmWav() {
    WavSpec spec;
    spec.channels = 1;
    spec.sampleRate = 22050;
    spec.samples = SinePcm16(500, 1, 22050);
    return BuildWav(spec);
}

const Bytes kMp3 = Concat({Id3v2Tag(3, "jump", 16), Mp3Frames(3, 5)});

struct Written {
    std::string name;
    Bytes bytes;
    uint16_t characterId;
    std::vector<uint16_t> embeddedIn;
    bool isAsset;

    bool operator==(const Written&) const = default;
};

void PrintTo(const Written& w, std::ostream* os) {
    *os << w.name << " (" << w.bytes.size() << " bytes, character " << w.characterId << (w.isAsset ? ", asset" : "") << ")";
}

using AssetsTest = ExtractTest;

// Each kind written byte for byte under its extension, in tag order with the
// sounds of an embedded movie and of the audio file it holds itself; the
// figures of each from its headers; names from export names.
TEST_F(AssetsTest, AudioFilesAreWrittenAsTheyStandInTagOrder) {
    const Bytes vorbis = EncodeOggVorbis(Tone(), 1, 22050);
    const Bytes flac = EncodeFlac(Tone(), 1, 22050);
    SwfWriter inner;
    inner.Raw(EventSoundTag(1, Pattern(12, 9))).Raw(BinaryDataTag(3, Mp3Frames(2, 8))).End();
    SwfWriter movie;
    movie.Version(9)
        .Raw(EventSoundTag(1, Pattern(10, 1)))
        .Raw(BinaryDataTag(10, kMp3))
        .Raw(BinaryDataTag(11, inner.Build(Compression::Zlib)))
        .Raw(BinaryDataTag(12, PcmWav()))
        .Raw(BinaryDataTag(13, vorbis))
        .Raw(BinaryDataTag(14, flac))
        .Raw(EventSoundTag(2, Pattern(10, 2)))
        .Tag(kTagSymbolClass, NamesBody({{10, "assets.JumpSound"}, {13, "assets.Theme"}}))
        .End();
    options.embedded = true;
    ASSERT_TRUE(Extract(movie));
    std::vector<Written> written;
    for (const SoundFileInfo& record : swf.Produced()) {
        written.push_back({record.path.substr(dir.Path().size() + 1), ReadFile(record.path), record.origin.characterId,
                           record.origin.embeddedIn, record.origin.isAsset});
    }
    EXPECT_EQ(written, (std::vector<Written>{
                           {"intro_001.wav", ReadFile(Out(1, ".wav")), 1, {}, false},
                           {"intro_002.wav", ReadFile(Out(2, ".wav")), 2, {}, false},
                           {"intro_003.mp3", kMp3, 10, {}, true},
                           {"intro_004.wav", ReadFile(Out(4, ".wav")), 1, {11}, false},
                           {"intro_005.mp3", Mp3Frames(2, 8), 3, {11}, true},
                           {"intro_006.wav", PcmWav(), 12, {}, true},
                           {"intro_007.ogg", vorbis, 13, {}, true},
                           {"intro_008.flac", flac, 14, {}, true},
                       }));
    EXPECT_EQ(WavSamples(ReadFile(Out(4, ".wav"))), Pattern(12, 9));
    const std::vector<SoundFileInfo>& produced = swf.Produced();
    EXPECT_EQ(produced[2].Format(), SoundFileFormat::Mp3);
    EXPECT_EQ(std::tie(produced[2].channels, produced[2].sampleRate, produced[2].sampleCount),
              std::make_tuple(uint16_t{2}, 44100u, 3u * 1152));
    EXPECT_EQ(produced[2].origin.ExportNames(), std::vector<std::string>{"assets.JumpSound"});
    EXPECT_EQ(produced[5].Format(), SoundFileFormat::Wave);
    EXPECT_EQ(std::tie(produced[5].channels, produced[5].sampleRate, produced[5].sampleCount),
              std::make_tuple(uint16_t{1}, 22050u, 500u));
    EXPECT_EQ(produced[6].Format(), SoundFileFormat::Ogg);
    EXPECT_EQ(std::tie(produced[6].channels, produced[6].sampleRate, produced[6].sampleCount),
              std::make_tuple(uint16_t{1}, 22050u, 2205u));
    EXPECT_EQ(produced[7].Format(), SoundFileFormat::Flac);
    EXPECT_EQ(swf.Result().audioAssets.size(), 4u);  // the movie's own, not those of the movie inside
    EXPECT_EQ(Outputs().size(), 8u);

    // Named by their export names; with --mp3 a WAV file of binary data stays as it stands.
    for (const std::string& name : Outputs()) std::remove(dir.File(name).c_str());
    options.names = true;
    options.toMp3 = true;
    ASSERT_TRUE(Extract(movie));
    std::vector<std::string> names;
    for (const SoundFileInfo& record : swf.Produced()) names.push_back(record.path.substr(dir.Path().size() + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"intro_001.mp3", "intro_002.mp3", "intro_003_JumpSound.mp3", "intro_004.mp3",
                                               "intro_005.mp3", "intro_006.wav", "intro_007_Theme.ogg", "intro_008.flac"}));
    EXPECT_EQ(ReadFile(dir.File("intro_006.wav")), PcmWav());
}

// Without the option: nothing of binary data is written, and the audio files
// are listed (in tag order) beside the embedded movies.
TEST_F(AssetsTest, WithoutTheOptionTheyAreListedOnly) {
    SwfWriter movie;
    movie.Raw(BinaryDataTag(4, kMp3))
        .Raw(BinaryDataTag(5, SwfWriter().Raw(EventSoundTag(1, Pattern(8))).End().Build(Compression::None)))
        .Raw(BinaryDataTag(6, FlacFile({})))
        .Raw(EventSoundTag(1, Pattern(10)))
        .End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    ASSERT_EQ(swf.Result().audioAssets.size(), 2u);
    EXPECT_EQ(swf.Result().audioAssets[0].id, 4);
    EXPECT_EQ(swf.Result().audioAssets[0].facts.kind, AudioFileKind::Mp3);
    EXPECT_EQ(swf.Result().audioAssets[1].id, 6);
    EXPECT_EQ(swf.Result().audioAssets[1].facts.kind, AudioFileKind::Flac);
    EXPECT_EQ(swf.Result().embeddedMovies.size(), 1u);
}

// Data that only begins like an audio file, and raw PCM, are passed over.
TEST_F(AssetsTest, LookAlikesArePassedOver) {
    Bytes badCrc = OggVorbisFile(1, 8000, 100);
    badCrc[30] ^= 1;
    const Bytes looksAlike[] = {
        Id3v2Tag(3, "a tag and nothing after"),
        Concat({Id3v2Tag(3, "t"), Text("no frames at all, only text after the tag")}),
        Concat({Text("RIFF"), Bytes{30, 0, 0, 0}, Text("WAVEjunkjunkjunkjunkjunkjunk")}),
        badCrc,
        Text("OggS and then nothing"),
        Text("fLaC\x01 and no STREAMINFO"),
        Pcm16(std::vector<int16_t>(400, 3000)),
        Text("ID3 RIFF OggS fLaC"),
    };
    SwfWriter movie;
    uint16_t id = 20;
    for (const Bytes& data : looksAlike) movie.Raw(BinaryDataTag(id++, data));
    movie.Raw(EventSoundTag(1, Pattern(10))).End();
    options.embedded = true;
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    EXPECT_TRUE(swf.Result().audioAssets.empty());
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_001.wav"});
}

// An audio file of binary data is a file like any other: a second run finds
// it, another file at its number is never replaced.
TEST_F(AssetsTest, AssetsResumeAndReplaceNothing) {
    SwfWriter movie;
    movie.Raw(BinaryDataTag(4, kMp3)).Raw(BinaryDataTag(5, FlacFile({}))).End();
    options.embedded = true;
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(1, ".mp3"), Out(2, ".flac")}));
    ASSERT_EQ(rename(Out(2, ".flac").c_str(), dir.File("kept.flac").c_str()), 0);
    WriteFile(Out(2, ".flac"), Bytes{'m', 'i', 'n', 'e'});
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(1, ".mp3"), Out(3, ".flac")}));
    EXPECT_TRUE(swf.Produced()[0].existing);
    EXPECT_FALSE(swf.Produced()[1].existing);
    EXPECT_EQ(ReadFile(Out(2, ".flac")), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(ReadFile(Out(3, ".flac")), FlacFile({}));
}

}  // namespace
}  // namespace extracttest
