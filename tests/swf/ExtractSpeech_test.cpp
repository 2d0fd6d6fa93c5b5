// Speech sounds (Nellymoser, Speex, G.711): decoded to WAV like libavcodec
// decodes the same packets when asked for, passed over without a number and
// listed as skipped otherwise; where each sound comes from (codec, kind,
// character, timeline, export names); lenient loading of movies cut short.

#include <cstdlib>

#include "support/ExtractFixture.h"
#include "support/SpeechCodecs.h"

using namespace testsupport;

namespace extracttest {
namespace {

struct SpeechCase {
    const char* name;
    uint8_t format;
    uint8_t rateIndex;
    bool stereo;
    SpeechKind kind;
    uint32_t rate;      // what the WAV file says
    int channels;       // likewise
    int packetsPerBlock;  // of the encoder's packets in one stream block
};

const SpeechCase kSpeechCases[] = {
    {"Nellymoser 16 kHz", kFormatNelly16k, kRate5k, false, SpeechKind::Nellymoser, 16000, 1, 4},
    {"Nellymoser 8 kHz", kFormatNelly8k, kRate44k, false, SpeechKind::Nellymoser, 8000, 1, 2},
    {"Nellymoser 22 kHz", kFormatNelly, kRate22k, false, SpeechKind::Nellymoser, 22050, 1, 8},
    {"Nellymoser 11 kHz, the type bit stereo", kFormatNelly, kRate11k, true, SpeechKind::Nellymoser, 11025, 1, 3},
    {"Speex, the rate field 5 kHz", kFormatSpeex, kRate5k, false, SpeechKind::Speex, 16000, 1, 1},
    {"G.711 A-law stereo 11 kHz", kFormatALaw, kRate11k, true, SpeechKind::ALaw, 11025, 2, 1},
    {"G.711 mu-law mono 5 kHz", kFormatMuLaw, kRate5k, false, SpeechKind::MuLaw, 5512, 1, 1},
};

constexpr uint32_t kToneFrames = 3000;
// Speex packs two frames into each packet, as the Flash microphone does by
// default (the tone makes ten).
constexpr int kSpeexFramesPerPacket = 2;

int FramesPerPacket(const SpeechCase& c) { return c.kind == SpeechKind::Speex ? kSpeexFramesPerPacket : 1; }

std::vector<Bytes> PacketsOf(const SpeechCase& c) {
    const std::vector<int16_t> tone = SpeechTone(kToneFrames, c.channels, c.rate);
    return EncodeSpeech(c.kind, c.rate, c.channels, tone, FramesPerPacket(c));
}

// Stream blocks of packetsPerBlock packets each.
std::vector<Bytes> BlocksOf(const SpeechCase& c, const std::vector<Bytes>& packets) {
    std::vector<Bytes> blocks;
    for (size_t i = 0; i < packets.size(); i += c.packetsPerBlock) {
        Bytes block;
        for (size_t k = i; k < std::min(packets.size(), i + c.packetsPerBlock); ++k) Append(block, packets[k]);
        blocks.push_back(block);
    }
    return blocks;
}

std::vector<int16_t> Samples16(const Bytes& wav) {
    const Bytes samples = WavSamples(wav);
    std::vector<int16_t> out(samples.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(samples[2 * i] | (samples[2 * i + 1] << 8));
    return out;
}

// Equal within one step, sample by sample.
void ExpectSameSamples(const std::vector<int16_t>& got, const std::vector<int16_t>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::abs(got[i] - expected[i]) > 1 && differing++ < 5) ADD_FAILURE() << "sample " << i << ": " << got[i] << " vs " << expected[i];
    }
    EXPECT_EQ(differing, 0u);
}

void ExpectWavFormat(const Bytes& wav, int channels, uint32_t rate) {
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(GetU16(wav, 20), 1);  // PCM
    EXPECT_EQ(GetU16(wav, 22), channels);
    EXPECT_EQ(GetU32(wav, 24), rate);
    EXPECT_EQ(GetU16(wav, 34), 16);
    EXPECT_EQ(GetU32(wav, 40), wav.size() - 44);
}

class SpeechTest : public ExtractTest {
protected:
    void SetUp() override { options.speech = true; }
};

// An event sound keeps its declared number of frames of what the decoder
// gives (which is whole blocks of frames, or as many as there are).
TEST_F(SpeechTest, EventSoundsAreDecodedAsLibavcodecDecodesThem) {
    for (const SpeechCase& c : kSpeechCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Bytes> packets = PacketsOf(c);
        std::vector<int16_t> expected = DecodeSpeech(c.kind, c.rate, c.channels, packets, FramesPerPacket(c));
        const uint32_t declared = kToneFrames - 100;
        ASSERT_GT(expected.size(), size_t{declared} * c.channels);
        expected.resize(size_t{declared} * c.channels);

        const uint8_t flags = SoundFlags(c.format, c.rateIndex, true, c.stereo);
        ASSERT_TRUE(Extract(SwfWriter().Tag(kTagDefineSound, DefineSoundBody(9, flags, declared, Joined(packets))).End()));
        ASSERT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
        const SoundFileInfo& record = swf.Produced()[0];
        EXPECT_EQ(record.channels, c.channels);
        EXPECT_EQ(record.bitsPerSample, 16);
        EXPECT_EQ(record.sampleRate, c.rate);
        EXPECT_EQ(record.sampleCount, declared);
        EXPECT_FALSE(record.origin.isStream);
        EXPECT_EQ(record.origin.characterId, 9);
        EXPECT_EQ(static_cast<int>(record.origin.format), c.format);
        const Bytes wav = ReadFile(Out(1, ".wav"));
        ExpectWavFormat(wav, c.channels, c.rate);
        ExpectSameSamples(Samples16(wav), expected);
        EXPECT_TRUE(swf.Result().skipped.empty());
        std::remove(Out(1, ".wav").c_str());
    }
}

// A stream in a sprite: its blocks go to one decoder in turn, and the file
// holds every frame it gives.
TEST_F(SpeechTest, StreamsInSpritesAreDecodedAsLibavcodecDecodesTheirBlocks) {
    for (const SpeechCase& c : kSpeechCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Bytes> blocks = BlocksOf(c, PacketsOf(c));
        const std::vector<int16_t> expected =
            DecodeSpeech(c.kind, c.rate, c.channels, blocks, FramesPerPacket(c) * c.packetsPerBlock);

        const uint8_t flags = SoundFlags(c.format, c.rateIndex, true, c.stereo);
        Bytes inner = EncodeTag(kTagSoundStreamHead2, SoundStreamHeadBody(flags, 512));
        for (const Bytes& block : blocks) {
            Append(inner, EncodeTag(kTagSoundStreamBlock, block));
            Append(inner, EncodeTag(kTagShowFrame, {}));
        }
        Append(inner, EncodeTag(kTagEnd, {}));
        ASSERT_TRUE(Extract(SwfWriter().Tag(kTagDefineSprite, DefineSpriteBody(31, 1, inner)).End()));
        ASSERT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
        const SoundFileInfo& record = swf.Produced()[0];
        EXPECT_EQ(record.sampleCount, expected.size() / c.channels);
        EXPECT_TRUE(record.origin.isStream);
        EXPECT_EQ(record.origin.timeline, 31);
        const Bytes wav = ReadFile(Out(1, ".wav"));
        ExpectWavFormat(wav, c.channels, c.rate);
        ExpectSameSamples(Samples16(wav), expected);
        std::remove(Out(1, ".wav").c_str());
    }
}

// A movie of a Nellymoser sound, a stream of G.711 in a sprite, a sound of a
// format no decoder knows and an MP3 sound.
SwfWriter MixedMovie() {
    const SpeechCase& nelly = kSpeechCases[2];
    const SpeechCase& alaw = kSpeechCases[5];
    const std::vector<Bytes> nellyPackets = PacketsOf(nelly);
    Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatALaw, kRate11k, true, true), 1024));
    for (const Bytes& block : BlocksOf(alaw, PacketsOf(alaw))) Append(sprite, EncodeTag(kTagSoundStreamBlock, block));
    Append(sprite, EncodeTag(kTagEnd, {}));
    return SwfWriter()
        // A stream head of a speech format with no block: no sound, no note.
        .Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatSpeex, 0, true, false), 320))
        .Tag(kTagDefineSound, DefineSoundBody(3, SoundFlags(kFormatNelly, kRate22k, true, false), 2000, Joined(nellyPackets)))
        .Tag(kTagDefineSprite, DefineSpriteBody(8, 1, sprite))
        .Tag(kTagDefineSound, DefineSoundBody(4, SoundFlags(10, kRate44k, true, true), 100, Pattern(50)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(5, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, Pattern(100)))
        .End();
}

struct Skip {
    uint32_t format;
    bool isStream;
    uint16_t characterId;
    uint16_t timeline;
    bool decodable;
    bool operator==(const Skip&) const = default;
};

std::vector<Skip> SkipsOf(const CSwfFile& swf) {
    std::vector<Skip> skips;
    for (const SkippedSound& s : swf.Result().skipped) {
        skips.push_back({static_cast<uint32_t>(s.origin.format), s.origin.isStream, s.origin.characterId, s.origin.timeline, s.decodable});
    }
    return skips;
}

void PrintTo(const Skip& s, std::ostream* os) {
    *os << "{" << s.format << (s.isStream ? " stream" : " event") << " id " << s.characterId << " in " << s.timeline
        << (s.decodable ? " decodable}" : "}");
}

// By default speech sounds take no number: the MP3 sound is _001, as it
// always was; every sound passed over is listed, in tag order.
TEST_F(ExtractTest, SpeechSoundsAreSkippedWithoutANumberByDefault) {
    ASSERT_TRUE(Extract(MixedMovie()));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".mp3")});
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_001.mp3"});
    EXPECT_EQ(SkipsOf(swf), (std::vector<Skip>{{6, false, 3, 0, true}, {7, true, 0, 8, true}, {10, false, 4, 0, false}}));
}

// Asked for, they take their numbers in tag order like any other sound (the
// head without blocks uses its number, as every stream head does); the
// unknown format is still listed.
TEST_F(SpeechTest, AskedForSpeechSoundsTakeTheirNumbersInTagOrder) {
    ASSERT_TRUE(Extract(MixedMovie()));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(2, ".wav"), Out(3, ".wav"), Out(4, ".mp3")}));
    EXPECT_EQ(swf.Produced()[0].sampleCount, 2000u);
    EXPECT_EQ(swf.Produced()[1].channels, 2);
    EXPECT_EQ(SkipsOf(swf), (std::vector<Skip>{{10, false, 4, 0, false}}));

    // The conversion to MP3 takes them like any WAV file.
    std::remove(Out(2, ".wav").c_str());
    std::remove(Out(3, ".wav").c_str());
    std::remove(Out(4, ".mp3").c_str());
    ASSERT_TRUE(Extract(MixedMovie(), true));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(2, ".mp3"), Out(3, ".mp3"), Out(4, ".mp3")}));
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_002.mp3", "intro_003.mp3", "intro_004.mp3"}));
}

// Damaged speech data gives what the decoder makes of it and never more than
// the declared count; nothing is left half-written.
TEST_F(SpeechTest, DamagedSpeechDataGivesAConsistentFile) {
    for (uint8_t format : {kFormatNelly16k, kFormatSpeex, kFormatMuLaw}) {
        SCOPED_TRACE(int(format));
        Bytes junk = Pattern(1000, format);
        junk.resize(format == kFormatSpeex ? 1000 : 70);  // a Nellymoser block and a few bytes more
        ASSERT_TRUE(Extract(SwfWriter()
                                .Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(format, 0, true, false), 100000, junk))
                                .Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(format, 0, true, false), 256))
                                .Tag(kTagSoundStreamBlock, junk)
                                .Tag(kTagSoundStreamBlock, Bytes(3, 0xFF))
                                .End()));
        for (const SoundFileInfo& record : swf.Produced()) {
            const Bytes wav = ReadFile(record.path);
            EXPECT_EQ(GetU32(wav, 40), wav.size() - 44);
            EXPECT_EQ(wav.size() - 44, size_t{record.sampleCount} * 2);
            std::remove(record.path.c_str());
        }
        EXPECT_TRUE(swf.Result().unwritten.empty());
    }
}

// A speech sound nothing of which decodes (Nellymoser packets labelled as
// Speex; a stream of blocks that are no Speex) is not written: no file, its
// number used, the sound reported with why. A partly damaged one still is.
TEST_F(SpeechTest, ASoundNothingOfWhichDecodesIsNotWritten) {
    const std::vector<Bytes> nelly = EncodeSpeech(SpeechKind::Nellymoser, 16000, 1, SpeechTone(2560, 1, 16000));
    const std::vector<Bytes> speex = EncodeSpeech(SpeechKind::Speex, 16000, 1, SpeechTone(3200, 1, 16000));
    const uint8_t speexFlags = SoundFlags(kFormatSpeex, 0, true, false);
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(speexFlags, 320));
    for (int block = 0; block < 6; ++block) movie.Tag(kTagSoundStreamBlock, Bytes(40, 0x50));  // frames of a mode that does not exist
    movie.Tag(kTagDefineSound, DefineSoundBody(7, speexFlags, 88320, Joined(nelly)))
        .Tag(kTagDefineSound, DefineSoundBody(8, speexFlags, 3200, Joined({speex[0], Bytes(40, 0x50), speex[2]})))
        .End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(3, ".wav")});
    EXPECT_EQ(Unwritten(), (std::vector<std::pair<std::string, Reason>>{
                               {Out(2, ".wav"), Reason::Named(ReasonCode::UndecodableSpeechFrames, "Speex", 88320)},
                               {Out(1, ".wav"), Reason::Named(ReasonCode::UndecodableSpeechBlocks, "Speex", 6)}}));
    ASSERT_EQ(swf.Result().damaged.size(), 1u);
    EXPECT_EQ(swf.Result().damaged[0].path, Out(3, ".wav"));
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_003.wav"});
}

// ExportAssets and SymbolClass name an event sound by its id, a stream by its
// sprite, and the main timeline's stream by the movie's own class (id 0);
// names of other characters, and names given before their sound, are not
// the sounds'.
TEST_F(ExtractTest, SoundsCarryTheirExportNames) {
    const uint8_t pcm = SoundFlags(kFormatRaw, kRate11k, false, false);
    Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(pcm, 4));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Pattern(4)));
    Append(sprite, EncodeTag(kTagDefineSound, DefineSoundBody(12, pcm, 4, Pattern(4))));
    Append(sprite, EncodeTag(kTagEnd, {}));
    ASSERT_TRUE(Extract(SwfWriter()
                            .Tag(kTagExportAssets, NamesBody({{7, "too early"}}))
                            .Tag(kTagSoundStreamHead, SoundStreamHeadBody(pcm, 4))
                            .Tag(kTagSoundStreamBlock, Pattern(4))
                            .Tag(kTagDefineSound, DefineSoundBody(7, pcm, 4, Pattern(4)))
                            .Tag(kTagDefineSound, DefineSoundBody(9, pcm, 4, Pattern(4)))
                            .Tag(kTagDefineSprite, DefineSpriteBody(20, 1, sprite))
                            .Tag(kTagExportAssets, NamesBody({{7, "jump"}, {20, "Walker"}, {30, "not a sound"}}))
                            .Tag(kTagSymbolClass, NamesBody({{0, "game.Main"}, {7, "sounds.Jump"}, {7, "sounds.Hop"}}))
                            .Tag(kTagExportAssets, Bytes{2, 0, 9, 0, 'c', 'u', 't'})  // a name without its end
                            .End()));
    std::vector<std::tuple<std::string, bool, int, int, std::vector<std::string>>> got;
    for (const SoundFileInfo& r : swf.Produced()) {
        got.emplace_back(r.path.substr(r.path.rfind('/') + 1), r.origin.isStream, r.origin.characterId, r.origin.timeline,
                         r.origin.ExportNames());
    }
    using Names = std::vector<std::string>;
    const decltype(got) expected = {
        {"intro_002.wav", false, 7, 0, Names{"jump", "sounds.Jump", "sounds.Hop"}},
        {"intro_003.wav", false, 9, 0, Names{}},
        {"intro_005.wav", false, 12, 20, Names{}},
        {"intro_004.wav", true, 0, 20, Names{"Walker"}},
        {"intro_001.wav", true, 0, 0, Names{"game.Main"}},
    };
    EXPECT_EQ(got, expected);
    for (const SoundFileInfo& r : swf.Produced()) EXPECT_EQ(r.origin.codec, SoundCodec::Pcm);
}

// A movie shorter than its header says: refused as it always was, or read
// as far as it goes when asked, with a note; FWS, and compressed streams
// that end early.
TEST_F(ExtractTest, LenientLoadsReadAsFarAsTheMovieGoes) {
    const uint8_t pcm = SoundFlags(kFormatRaw, kRate11k, false, false);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, pcm, 500, Pattern(500)));
    for (int i = 0; i < 20; ++i) movie.Tag(kTagDefineSound, DefineSoundBody(2, pcm, 2000, Pattern(2000, uint8_t(i))));
    movie.End();
    struct Case {
        const char* name;
        Compression compression;
        size_t keep;  // bytes of the file kept
        ReasonCode note;
    };
    const int64_t full = static_cast<int64_t>(movie.Image().size());
    const Case cases[] = {
        {"FWS cut short", Compression::None, 1200, ReasonCode::ReadAsFarAsFileGoes},
        {"CWS cut short", Compression::Zlib, 0, ReasonCode::ReadAsFarAsStreamGoes},
        {"ZWS cut short", Compression::Lzma, 0, ReasonCode::ReadAsFarAsStreamGoes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = movie.Build(c.compression);
        file.resize(c.keep ? c.keep : file.size() * 3 / 4);
        options.lenient = false;
        EXPECT_FALSE(ExtractImage(file));
        EXPECT_TRUE(swf.Refusal());
        EXPECT_FALSE(swf.Result().note);
        EXPECT_TRUE(Outputs().empty());

        options.lenient = true;
        ASSERT_TRUE(ExtractImage(file)) << swf.Refusal();
        EXPECT_FALSE(swf.Refusal());
        EXPECT_EQ(swf.Result().note.code, c.note) << swf.Result().note;
        EXPECT_EQ(swf.Result().note.numbers[1], full);
        if (c.keep) {
            EXPECT_EQ(swf.Result().note.numbers[0], static_cast<int64_t>(c.keep));
        }
        // The first sound, whole, and what else fitted.
        ASSERT_GE(swf.Produced().size(), 1u) << swf.Result().note;
        EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), Pattern(500));
        EXPECT_LT(swf.Produced().size(), 21u);
        for (const SoundFileInfo& record : swf.Produced()) std::remove(record.path.c_str());
    }
    // A whole movie gives no note, lenient or not.
    options.lenient = true;
    ASSERT_TRUE(Extract(movie));
    EXPECT_FALSE(swf.Result().note);
    EXPECT_EQ(swf.Produced().size(), 21u);
}

}  // namespace
}  // namespace extracttest
