// The tag walk of ExtractSounds: which tags make files, in which order the
// files are listed, and how streams travel across sprites.

#include <functional>
#include <tuple>

#include "support/ExtractFixture.h"

using namespace testsupport;

namespace extracttest {
namespace {

// Raw samples of 16 bits in one channel, so a frame takes 2 bytes; PcmBlock sizes its data by the
// same rule.
const uint8_t kPcm16Mono = SoundFlags(kFormatRaw, kRate22k, true, false);

// The count is what the head announces for each block. It adds no samples, so a test that wants a
// file must also add blocks, normally of the same frame count.
Bytes PcmStreamHead(uint16_t blockSampleCount) { return SoundStreamHeadBody(kPcm16Mono, blockSampleCount); }

// A PCM block holding exactly `frames` 16-bit mono frames.
Bytes PcmBlock(uint16_t frames, uint8_t seed) { return Pattern(frames * 2u, seed); }

using WalkTest = ExtractTest;

// Finding no sound is a success: the call returns true with an empty list, while a movie that
// cannot be read returns false.
TEST_F(WalkTest, MovieWithoutSoundsGivesEmptyListAndNoFile) {
    EXPECT_TRUE(Extract(SwfWriter().Tag(kTagShowFrame, {}).Tag(kTagProtect, Pattern(5)).End()));
    EXPECT_TRUE(swf.Produced().empty());
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(WalkTest, UnreadableMovieFailsWithoutFiles) {
    EXPECT_FALSE(swf.ExtractSounds(dir.File("missing.swf"), {}));
    // The first path names no file at all; this one exists but holds 100 pattern bytes that do not
    // form a movie. Both must end the same way.
    WriteFile(moviePath, Pattern(100));
    EXPECT_FALSE(swf.ExtractSounds(moviePath, {}));
    EXPECT_TRUE(swf.Produced().empty());
    EXPECT_TRUE(Outputs().empty());
}

// A sound takes its number when it starts but its place in the list when its file is finished. The
// stream takes 001 at its head and is finished at the End tag; the event sound takes 002 and is
// finished at once, so the list reads 002, 001.
TEST_F(WalkTest, StreamIsListedAfterEventSoundsWrittenWhileItWasOpen) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, PcmStreamHead(4))
        .Tag(kTagSoundStreamBlock, PcmBlock(4, 1))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(10)))
        .Tag(kTagSoundStreamBlock, PcmBlock(4, 2))
        .End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(2, ".wav"), Out(1, ".wav")}));
    // Index 1 is the stream. Its blocks before and after the event sound add up to 4 + 4 = 8
    // samples.
    EXPECT_EQ(swf.Produced()[1].sampleCount, 8u);
}

TEST_F(WalkTest, SecondHeadClosesFirstStream) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, PcmStreamHead(4))
        .Tag(kTagSoundStreamBlock, PcmBlock(4, 1))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(10)))
        .Tag(kTagSoundStreamHead, PcmStreamHead(2))
        .Tag(kTagSoundStreamBlock, PcmBlock(2, 2))
        .End();
    ASSERT_TRUE(Extract(movie));
    // 002 is listed at its own tag, 001 when the second head closes it, and 003 at the End tag.
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(2, ".wav"), Out(1, ".wav"), Out(3, ".wav")}));
    // The blocks differ in length and seed, so a block that went to the wrong stream would show in
    // one of these two comparisons.
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), PcmBlock(4, 1));
    EXPECT_EQ(WavSamples(ReadFile(Out(3, ".wav"))), PcmBlock(2, 2));
}

// Main stream 001 open around a sprite that has its own stream (002) and an
// event sound (003); an event sound (004) follows the sprite.
TEST_F(WalkTest, SpriteStreamIsListedAtSpriteEndAndMainStreamGoesOn) {
    // The sprite's tags form a list of their own with their own End tag, which closes the sprite's
    // stream without touching the main one.
    Bytes spriteTags;
    Append(spriteTags, EncodeTag(kTagSoundStreamHead, PcmStreamHead(3)));
    Append(spriteTags, EncodeTag(kTagSoundStreamBlock, PcmBlock(3, 50)));
    Append(spriteTags, EncodeTag(kTagDefineSound, Pcm8Sound(Pattern(6, 90))));
    Append(spriteTags, EncodeTag(kTagSoundStreamBlock, PcmBlock(3, 60)));
    Append(spriteTags, EncodeTag(kTagEnd, {}));

    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, PcmStreamHead(4))
        .Tag(kTagSoundStreamBlock, PcmBlock(4, 1))
        .Tag(kTagDefineSprite, DefineSpriteBody(7, 1, spriteTags))
        .Tag(kTagSoundStreamBlock, PcmBlock(4, 2))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(8, 30)))
        .End();
    ASSERT_TRUE(Extract(movie));

    // Numbers follow the starts (main stream, sprite stream, sprite event, later event), and the
    // list follows the ends: 003 at its tag, 002 at the sprite's End, 004 at its tag, 001 at the
    // movie's End.
    EXPECT_EQ(ProducedPaths(),
              (std::vector<std::string>{Out(3, ".wav"), Out(2, ".wav"), Out(4, ".wav"), Out(1, ".wav")}));
    // The main stream must join the blocks from before and after the sprite, with none of the
    // sprite's samples between them.
    Bytes mainStream = PcmBlock(4, 1);
    Append(mainStream, PcmBlock(4, 2));
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), mainStream);
    Bytes spriteStream = PcmBlock(3, 50);
    Append(spriteStream, PcmBlock(3, 60));
    EXPECT_EQ(WavSamples(ReadFile(Out(2, ".wav"))), spriteStream);
    EXPECT_EQ(WavSamples(ReadFile(Out(3, ".wav"))), Pattern(6, 90));
    // The indexes are list positions, not file numbers: position 3 is file 001 with 4 + 4 samples,
    // position 1 is file 002 with 3 + 3.
    EXPECT_EQ(swf.Produced()[3].sampleCount, 8u);
    EXPECT_EQ(swf.Produced()[1].sampleCount, 6u);
}

// Streams that get no frames leave no file: a head without blocks makes none,
// blocks of no frames have theirs removed. Their number stays used. A head
// that opens nothing uses no number.
struct EmptyStreamCase {
    const char* name;
    std::function<void(SwfWriter&)> stream;
    // Number expected for the event sound that the test adds after the case's tags: 2 if the case
    // used up 001, 1 if it used none.
    int eventNumber;
};

// GoogleTest calls this to show the parameter; without it a failure would print the struct as raw
// bytes.
void PrintTo(const EmptyStreamCase& c, std::ostream* os) { *os << c.name; }

class EmptyStream : public ExtractTest, public testing::WithParamInterface<EmptyStreamCase> {};

TEST_P(EmptyStream, IsNotListedAndNextSoundTakesFollowingNumber) {
    SwfWriter movie;
    GetParam().stream(movie);
    // This sound makes the numbering visible, because a stream without a file leaves no other
    // trace of the number it took.
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(10))).End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(GetParam().eventNumber, ".wav")});
    // The list alone would not reveal an empty file left behind on disk, so the files are counted
    // too.
    EXPECT_EQ(Outputs().size(), 1u);
}

const uint8_t kMp3Flags = SoundFlags(kFormatMp3, kRate22k, true, false);

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyStream,
    testing::Values(
        EmptyStreamCase{"HeadWithoutBlocks", [](SwfWriter& m) { m.Tag(kTagSoundStreamHead, PcmStreamHead(10)); }, 2},
        EmptyStreamCase{"Mp3BlocksOfZeroFrames",
                        [](SwfWriter& m) {
                            // Each block carries 20 bytes of data but declares 0 samples. The
                            // declared count decides, so the stream ends up without a file
                            // although data came in.
                            m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(kMp3Flags, 576, true))
                                .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(0, 0, Pattern(20)))
                                .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(0, 0, Pattern(20)));
                        },
                        2},
        EmptyStreamCase{"HeadOfZeroBlockCount",
                        [](SwfWriter& m) {
                            // The block holds 4 real frames, but the head opened no stream that
                            // could take them, so 001 is still free for the event sound.
                            m.Tag(kTagSoundStreamHead, PcmStreamHead(0))
                                .Tag(kTagSoundStreamBlock, PcmBlock(4, 1));
                        },
                        1},
        EmptyStreamCase{"HeadOfUnknownFormat",
                        [](SwfWriter& m) {
                            m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(6, 0, true, false), 4))
                                .Tag(kTagSoundStreamBlock, PcmBlock(4, 1));
                        },
                        1},
        EmptyStreamCase{"BlocksBeforeAnyHead",
                        [](SwfWriter& m) { m.Tag(kTagSoundStreamBlock, PcmBlock(4, 1)); }, 1},
        EmptyStreamCase{"EventSoundOfUnknownFormat",
                        [](SwfWriter& m) {
                            // An event sound of a format the extraction does not know is passed
                            // over like such a head: no file and no number used.
                            m.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(15, 0, true, false), 4, Pattern(8)));
                        },
                        1}),
    [](const testing::TestParamInfo<EmptyStreamCase>& info) { return std::string(info.param.name); });

// Tag header forms and codes the walk steps over: each movie holds one
// event sound of the given data, which must come out whole.
struct TagCase {
    const char* name;
    // Writes the whole movie, End tag included, because some cases place data after that tag; the
    // test itself adds nothing.
    std::function<void(SwfWriter&, const Bytes& sound)> tags;
    // Length of the sample data in bytes. The DefineSound body is 7 bytes longer, which decides
    // the header form.
    size_t dataSize;
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class TagForms : public ExtractTest, public testing::WithParamInterface<TagCase> {};

TEST_P(TagForms, ExportTheOneSoundWhole) {
    const Bytes sound = Pattern(GetParam().dataSize, 3);
    SwfWriter movie;
    GetParam().tags(movie, sound);
    ASSERT_TRUE(Extract(movie));
    ASSERT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), sound);
    // A frame of this sound is one byte, so the sample count equals the data size, for example 55
    // for 55 bytes.
    EXPECT_EQ(swf.Produced()[0].sampleCount, sound.size());
}

// A tag body that would pass for a DefineSound if the walk read it.
Bytes SoundLike() { return Pcm8Sound(Pattern(12, 77)); }

// A tag header keeps the body length in 6 bits, and the value 63 there means that a 32-bit length
// follows. Data of 55 bytes gives a body of 62, the longest short form; 56 gives 63, the first
// that needs the long form. The first case forces the long form on a body of only 12 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagForms,
    testing::Values(
        TagCase{"LongHeaderWithShortBody",
                [](SwfWriter& m, const Bytes& s) { m.Tag(kTagDefineSound, Pcm8Sound(s), true).End(); }, 5},
        TagCase{"BodyOf62BytesInShortForm",  // 7 bytes of fields and 55 of samples
                [](SwfWriter& m, const Bytes& s) { m.Tag(kTagDefineSound, Pcm8Sound(s)).End(); }, 55},
        TagCase{"BodyOf63BytesInLongForm",
                [](SwfWriter& m, const Bytes& s) { m.Tag(kTagDefineSound, Pcm8Sound(s)).End(); }, 56},
        TagCase{"OtherCodesSkipped",
                [](SwfWriter& m, const Bytes& s) {
                    // Each of these bodies could pass for a sound, so reading one by mistake would
                    // add a file. 1023 is the highest code that the header's 10 bits can hold.
                    for (uint16_t code : {1, 2, 13, 15, 20, 40, 44, 46, 60, 1023}) m.Tag(code, SoundLike());
                    m.Tag(kTagDefineSound, Pcm8Sound(s)).Tag(1023, SoundLike(), true).End();
                },
                9},
        TagCase{"TagsAfterEndNeverRead",
                [](SwfWriter& m, const Bytes& s) {
                    // A walk that went on after the End tag would list this second, well-formed
                    // sound as 002.
                    m.Tag(kTagDefineSound, Pcm8Sound(s)).End().Tag(kTagDefineSound, SoundLike());
                    m.Raw(Pattern(40));
                },
                9},
        TagCase{"TagsAfterSpriteEndNeverRead",
                [](SwfWriter& m, const Bytes& s) {
                    Bytes inner = EncodeTag(kTagDefineSound, Pcm8Sound(s));
                    Append(inner, EncodeTag(kTagEnd, {}));
                    // This sound lies inside the sprite's declared length but behind its End tag,
                    // so the walk must leave the sprite there and go on after its body.
                    Append(inner, EncodeTag(kTagDefineSound, SoundLike()));
                    m.Tag(kTagDefineSprite, DefineSpriteBody(1, 1, inner)).End();
                },
                9}),
    [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

TEST_F(WalkTest, SoundStreamHead2GivesSameResultAsSoundStreamHead) {
    auto movieWith = [](uint16_t headCode) {
        SwfWriter movie;
        // Here a frame is 8 bits in two channels, again 2 bytes, so each 10-byte block holds the 5
        // frames the head announces.
        movie.Tag(headCode, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate11k, false, true), 5))
            .Tag(kTagSoundStreamBlock, Pattern(10, 1))
            .Tag(kTagSoundStreamBlock, Pattern(10, 2))
            .End();
        return movie;
    };
    ASSERT_TRUE(Extract(movieWith(kTagSoundStreamHead)));
    // This must be a copy, because the second extraction replaces the list.
    const std::vector<SoundFileInfo> first = swf.Produced();
    const Bytes firstFile = ReadFile(Out(1, ".wav"));
    // With the first file still in place, the second run could take it over as existing, and the
    // comparison below would then prove nothing about what that run writes.
    std::remove(Out(1, ".wav").c_str());

    ASSERT_TRUE(Extract(movieWith(kTagSoundStreamHead2)));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(swf.Produced().size(), 1u);
    const SoundFileInfo& a = first[0];
    const SoundFileInfo& b = swf.Produced()[0];
    // Equal paths also show that the second run began its numbering at 001 again.
    EXPECT_EQ(std::tie(a.channels, a.bitsPerSample, a.sampleRate, a.sampleCount, a.isMp3, a.path),
              std::tie(b.channels, b.bitsPerSample, b.sampleRate, b.sampleCount, b.isMp3, b.path));
    EXPECT_EQ(ReadFile(Out(1, ".wav")), firstFile);
    EXPECT_EQ(b.sampleCount, 10u);
}

TEST_F(WalkTest, NextExtractionStartsAfresh) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(4))).End();
    ASSERT_TRUE(Extract(movie));
    // A list or a number carried over from the first run would show as a second entry or as file
    // 002.
    ASSERT_TRUE(Extract(movie));
    // The first file is still there, holding what the second run would
    // write: it is the sound's file again.
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
    EXPECT_TRUE(swf.Produced()[0].existing);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_001.wav"});
}

}  // namespace
}  // namespace extracttest
