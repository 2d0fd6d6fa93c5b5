// Damaged movies: tags that run past the image or their sprite, sample
// counts the data cannot hold, sprites nested without end. The walk reads
// nothing outside the image and lists only what it wrote.

#include <functional>

#include "support/ExtractFixture.h"

using namespace testsupport;

namespace extracttest {
namespace {

using BoundsTest = ExtractTest;

// Image bytes of a movie whose tag list ends with `tail` as given.
Bytes MovieEndingWith(const Bytes& sound, const Bytes& tail) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(sound)).Raw(tail);
    return movie.Image();
}

Bytes LongHeader(uint16_t code, uint32_t length) {
    Bytes out;
    PutU16(out, static_cast<uint16_t>((code << 6) | 63));
    PutU32(out, length);
    return out;
}

// Where the image ends inside a tag, the walk ends as at an End tag: the
// sound before it is written, nothing after.
struct TruncatedCase {
    const char* name;
    std::function<Bytes(const Bytes& sound)> image;
};

void PrintTo(const TruncatedCase& c, std::ostream* os) { *os << c.name; }

class TruncatedTag : public ExtractTest, public testing::WithParamInterface<TruncatedCase> {};

TEST_P(TruncatedTag, EndsTheWalk) {
    const Bytes sound = Pattern(9);
    ASSERT_TRUE(ExtractImage(GetParam().image(sound)));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_001.wav"});
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), sound);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TruncatedTag,
    testing::Values(
        TruncatedCase{"NoEndTag", [](const Bytes& s) { return MovieEndingWith(s, {}); }},
        TruncatedCase{"HeaderCut", [](const Bytes& s) { return MovieEndingWith(s, {0x80}); }},
        TruncatedCase{"LongLengthCut", [](const Bytes& s) { return MovieEndingWith(s, {0xBF, 0x03, 0x10, 0x00}); }},
        TruncatedCase{"BodyPastImage",
                      [](const Bytes& s) {
                          Bytes tag = EncodeTag(kTagDefineSound, Pcm8Sound(Pattern(30)));
                          tag.resize(tag.size() - 10);
                          return MovieEndingWith(s, tag);
                      }},
        TruncatedCase{"LengthWrappingTheOffset",
                      [](const Bytes& s) {
                          Bytes tail = LongHeader(kTagDefineSound, 0xFFFFFFFF);
                          Append(tail, Pcm8Sound(Pattern(20)));
                          return MovieEndingWith(s, tail);
                      }},
        TruncatedCase{"BodyPastFileLength",
                      [](const Bytes& s) {
                          // The file holds the whole tag; its FileLength ends inside it.
                          SwfWriter movie;
                          movie.Tag(kTagDefineSound, Pcm8Sound(s)).Tag(kTagDefineSound, Pcm8Sound(Pattern(30))).End();
                          const uint32_t size = static_cast<uint32_t>(movie.Image().size());
                          return movie.Image(size - 12);
                      }}),
    [](const testing::TestParamInfo<TruncatedCase>& info) { return std::string(info.param.name); });

// A sprite whose inner tags do not end within its body: the sprite's walk
// ends at its body's end, and the main timeline goes on after the sprite.
struct SpriteCase {
    const char* name;
    Bytes tail;  // inner tags after the sprite's sound, in place of its End
};

void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

class SpriteOverrun : public ExtractTest, public testing::WithParamInterface<SpriteCase> {};

TEST_P(SpriteOverrun, EndsTheSpriteOnly) {
    Bytes inner = EncodeTag(kTagDefineSound, Pcm8Sound(Pattern(5, 1)));
    Append(inner, GetParam().tail);
    SwfWriter movie;
    movie.Tag(kTagDefineSprite, DefineSpriteBody(1, 1, inner))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(70, 2)))
        .End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(1, ".wav"), Out(2, ".wav")}));
    EXPECT_EQ(Outputs().size(), 2u);
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), Pattern(5, 1));
    EXPECT_EQ(WavSamples(ReadFile(Out(2, ".wav"))), Pattern(70, 2));
}

Bytes InnerSoundClaiming(uint32_t length) {
    Bytes out = LongHeader(kTagDefineSound, length);
    Append(out, Pcm8Sound(Pattern(3)));
    return out;
}

Bytes InnerSpriteClaiming(uint32_t length) {
    Bytes out = LongHeader(kTagDefineSprite, length);
    Append(out, DefineSpriteBody(2, 1, EncodeTag(kTagDefineSound, Pcm8Sound(Pattern(3)))));
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteOverrun,
                         testing::Values(SpriteCase{"NoEndTag", {}}, SpriteCase{"HeaderCut", {0x80}},
                                         SpriteCase{"TagPastSpriteBody", InnerSoundClaiming(40)},
                                         SpriteCase{"NestedSpritePastBody", InnerSpriteClaiming(60)}),
                         [](const testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.name); });

// ADPCM data of `bytes` bytes whose code-size field gives codeSize.
Bytes AdpcmData(size_t bytes, int codeSize) {
    Bytes out = Pattern(bytes, 0x15);
    if (!out.empty()) out[0] = static_cast<uint8_t>(((codeSize - 2) << 6) | (out[0] & 0x3F));
    return out;
}

// A count beyond the data is cut to the whole frames the data holds; the
// record counts the frames written.
struct CountCase {
    const char* name;
    std::function<void(SwfWriter&)> sound;
    uint32_t frames;
    size_t sampleBytes;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class SampleCountTooLarge : public ExtractTest, public testing::WithParamInterface<CountCase> {};

TEST_P(SampleCountTooLarge, IsCutToTheData) {
    SwfWriter movie;
    GetParam().sound(movie);
    ASSERT_TRUE(Extract(movie.End()));
    ASSERT_EQ(swf.Produced().size(), 1u);
    EXPECT_EQ(swf.Produced()[0].sampleCount, GetParam().frames);
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))).size(), GetParam().sampleBytes);
}

void Event(SwfWriter& m, uint8_t format, bool is16Bit, bool isStereo, uint32_t count, const Bytes& data) {
    m.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(format, kRate44k, is16Bit, isStereo), count, data));
}

void Stream(SwfWriter& m, uint8_t format, uint16_t blockCount, const std::vector<Bytes>& blocks) {
    m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(format, kRate44k, true, false), blockCount));
    for (const Bytes& block : blocks) m.Tag(kTagSoundStreamBlock, block);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleCountTooLarge,
    testing::Values(
        // PCM: every byte is written; whole frames are counted.
        CountCase{"Pcm16Stereo", [](SwfWriter& m) { Event(m, kFormatRaw, true, true, 1000000000, Pattern(10)); }, 2,
                  10},
        CountCase{"Pcm8Mono", [](SwfWriter& m) { Event(m, kFormatRawLE, false, false, 0xFFFFFFFF, Pattern(5)); }, 5, 5},
        // ADPCM, 16-bit mono, 2-bit codes: 2 + 22 + 4095 * 2 bits fill the
        // first packet, 22 + 282 * 2 more the 8800 bits of 1100 bytes.
        CountCase{"AdpcmAcrossPackets",
                  [](SwfWriter& m) { Event(m, kFormatAdpcm, true, false, 0xFFFFFFFF, AdpcmData(1100, 2)); }, 4379,
                  4379 * 2},
        // Stereo: 2 + 44 + 48 * 4 of 240 bits.
        CountCase{"AdpcmStereo",
                  [](SwfWriter& m) { Event(m, kFormatAdpcm, true, true, 0x80000000, AdpcmData(30, 2)); }, 49, 49 * 4},
        // 8-bit mono, 3-bit codes: 2 + 14 + 21 * 3 of 80 bits.
        CountCase{"Adpcm8Bit",
                  [](SwfWriter& m) { Event(m, kFormatAdpcm, false, false, 0x7FFFFFFF, AdpcmData(10, 3)); }, 22, 22},
        CountCase{"AdpcmWithoutData", [](SwfWriter& m) { Event(m, kFormatAdpcm, true, true, 4000, {}); }, 0, 0},
        // Stream blocks: 16-bit mono, 29 ADPCM frames in 10 bytes. (A PCM
        // block counts the head's count whatever its length.)
        CountCase{"AdpcmStreamBlocks",
                  [](SwfWriter& m) { Stream(m, kFormatAdpcm, 65535, {AdpcmData(10, 2), AdpcmData(10, 2)}); }, 58,
                  58 * 2}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST_F(BoundsTest, Mp3BlockShorterThanItsPrefixIsIgnored) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatMp3, kRate44k, true, true), 1152, true))
        .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, 0, Pattern(30)))
        .Tag(kTagSoundStreamBlock, Bytes{0x80, 0x04, 0x00})
        .End();
    ASSERT_TRUE(Extract(movie));
    ASSERT_EQ(swf.Produced().size(), 1u);
    EXPECT_EQ(swf.Produced()[0].sampleCount, 1152u);
    EXPECT_EQ(ReadFile(Out(1, ".mp3")), Pattern(30));
}

TEST_F(BoundsTest, SoundTagsTooShortForTheirFieldsAreIgnored) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Bytes{1, 0, 0x3E, 5, 0})
        .Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, {0}))
        .Tag(kTagSoundStreamHead, Bytes{0x3E, 0x3E, 0x10})
        .Tag(kTagSoundStreamBlock, Pattern(20))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(4)))
        .End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    EXPECT_EQ(Outputs().size(), 1u);
}

// Sprites nested 70 deep, each with a sound before its inner sprite: the
// sounds of the 64 outer levels are written, the deeper sprites are stepped
// over, and the main timeline goes on after them.
TEST_F(BoundsTest, SpritesNestedDeeperThan64AreSteppedOver) {
    Bytes sprite;
    for (int level = 70; level >= 1; --level) {
        Bytes inner = EncodeTag(kTagDefineSound, Pcm8Sound(Pattern(3, static_cast<uint8_t>(level))));
        if (!sprite.empty()) Append(inner, EncodeTag(kTagDefineSprite, sprite));
        Append(inner, EncodeTag(kTagEnd, {}));
        sprite = DefineSpriteBody(static_cast<uint16_t>(level), 1, inner);
    }
    SwfWriter movie;
    movie.Tag(kTagDefineSprite, sprite).Tag(kTagDefineSound, Pcm8Sound(Pattern(4, 200))).End();
    ASSERT_TRUE(Extract(movie));
    ASSERT_EQ(swf.Produced().size(), 65u);
    EXPECT_EQ(WavSamples(ReadFile(Out(64, ".wav"))), Pattern(3, 64));
    EXPECT_EQ(WavSamples(ReadFile(Out(65, ".wav"))), Pattern(4, 200));
    EXPECT_EQ(Outputs().size(), 65u);  // nothing of a sprite's walk is left behind
}

// Every prefix of a movie with every kind of sound is walked without a read
// outside the image (checked by the sanitizer builds) and lists only files
// that exist.
TEST(BoundsPrefixes, EveryPrefixOfAMovieIsWalkedSafely) {
    Bytes spriteTags;
    Append(spriteTags, EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatAdpcm, kRate22k, true, true), 40)));
    Append(spriteTags, EncodeTag(kTagSoundStreamBlock, AdpcmData(60, 4)));
    Append(spriteTags, EncodeTag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatAdpcm, kRate5k, false, false), 500, AdpcmData(40, 5))));
    Append(spriteTags, EncodeTag(kTagEnd, {}));
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatMp3, kRate44k, true, true), 1152, true))
        .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, 0, Pattern(30)))
        .Tag(kTagDefineSprite, DefineSpriteBody(1, 1, spriteTags))
        .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, 0, Pattern(30)))
        .Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate44k, true, true), 99, Pattern(41)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate11k, false, false), 576, 0, Pattern(20)))
        .End();
    const Bytes full = movie.Image();
    CSwfFile swf;
    for (uint32_t length = 21; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        TempDir dir;
        Bytes image(full.begin(), full.begin() + length);
        for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(length >> (8 * i));
        WriteFile(dir.File("m.swf"), image);
        ASSERT_TRUE(swf.ExtractSounds(dir.File("m.swf"), {}));
        EXPECT_EQ(swf.Produced().size() + 1, dir.List().size());
        for (const SoundFileInfo& record : swf.Produced()) EXPECT_TRUE(PathExists(record.path));
    }
    EXPECT_EQ(swf.Produced().size(), 5u);
}

}  // namespace
}  // namespace extracttest
