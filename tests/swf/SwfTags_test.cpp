// The tag reader and the records of the sound tags: one table of movies
// (their version and tag bytes) and the records read from them, in order,
// with the frame each tag is in and how the tag list ended; bounds included
// (a body too short for its fields, a length past the end, a name without
// its zero byte, sprites inside sprites).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/Reasons.h"
#include "support/SwfWriter.h"
#include "swf/MovieLoader.h"
#include "swf/SwfTags.h"

namespace {

namespace ts = testsupport;
using ts::Bytes;

// A record with the frame it was found in, so that a table row checks the decoding and the frame
// count together.
struct Read {
    uint32_t frame = 0;
    TagRecord record;

    // Compares the frame, the kind of record and its fields. The expected spans refer to the
    // test's own buffers and the read ones to the movie, so equal records depend on spans
    // comparing their bytes and not their addresses.
    bool operator==(const Read&) const = default;
};

// GoogleTest finds this by its argument type and uses it in failure messages. It shows the index
// of the record's type in the variant, not the fields, so two unequal records of one kind print
// alike.
void PrintTo(const Read& read, std::ostream* os) {
    *os << "{frame " << read.frame << ", record of kind " << read.record.index() << "}";
}

// The records of the main timeline of a movie of that version holding the
// tag bytes, and the reader's error at its end (none after an End tag). The
// records point into the movie's bytes, which the reading holds.
struct Reading {
    // Must live as long as reads is in use. Moving a Reading keeps the vector's buffer and so the
    // spans into it; a copy's spans would still point into the original.
    Bytes file;
    std::vector<Read> reads;
    std::optional<TagError> end;
};

Reading ReadMovie(uint8_t version, const Bytes& tags) {
    Reading reading;
    // Built without compression, so that the records can refer to reading.file itself. A decoded
    // image would belong to the load, which ends with this function. The bytes are stored in the
    // reading before loading for the same reason.
    reading.file = ts::SwfWriter().Version(version).Raw(tags).Build(ts::Compression::None);
    const MovieLoad load = LoadMovieBytes(ByteSpan(reading.file));
    // A fatal assertion needs a function that returns void, so a refused movie is recorded as a
    // failure and an empty reading goes back. The row's own comparison may then fail as well.
    EXPECT_TRUE(load.movie) << load.refusal;
    if (!load.movie) return reading;
    EXPECT_EQ(load.movie->Header().version, version);
    CTagReader reader(load.movie->Tags());
    while (const std::optional<SwfTag> tag = reader.Next()) reading.reads.push_back({tag->frame, DecodeTag(*tag)});
    // Asked after Next has given nothing, when the reader knows how the list ended. An empty value
    // means that an End tag was met.
    reading.end = reader.Error();
    return reading;
}

// Joins encoded tags in order and adds nothing, so a list has an End tag only where the caller
// puts one. The rows about unfinished lists need that.
Bytes Tags(std::initializer_list<Bytes> tags) {
    Bytes out;
    for (const Bytes& tag : tags) ts::Append(out, tag);
    return out;
}

Bytes End() { return ts::EncodeTag(ts::kTagEnd, {}); }

// Bytes that differ from one another, so that a moved or dropped byte shows.
Bytes Pattern(size_t size, uint8_t seed = 1) {
    // Steps of 7 modulo 256 repeat only after 256 bytes, so a shorter pattern has no byte twice.
    // Seed 1 gives 1, 8, 15 and so on; other seeds make the bodies of different tags differ.
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
    return out;
}

// The error of a list that runs out at a tag boundary. Its code is End, the tag that was not
// there, while a tag cut in the middle is reported as CutShort.
const TagError kNoEnd{TagError::Kind::NoEndTag, TagCode::End};

// This is a record and not an end of the list: a body too short for its fields stands in place of
// that tag's record, and reading goes on with the next tag.
TagError TooShort(TagCode code) { return {TagError::Kind::BodyTooShort, code}; }

// A SOUNDINFO: SyncStop, in and out points, 3 loops, 2 envelope points.
Bytes FullSoundInfo() {
    // The flags are 0x20 for SyncStop, 0x08 for the envelope, 0x04 for loops, 0x02 for the out
    // point and 0x01 for the in point. The fields then follow from the low flag up: in point, out
    // point, loops, envelope.
    Bytes info = {0x2F};  // SyncStop, HasEnvelope, HasLoops, HasOutPoint, HasInPoint
    ts::PutU32(info, 100);
    ts::PutU32(info, 900);
    ts::PutU16(info, 3);
    // The number of envelope points takes one byte and must agree with the loop below. Each point
    // is 8 bytes, a 4-byte position and two 2-byte levels, so the whole record is 1 + 4 + 4 + 2 +
    // 1 + 16 = 28 bytes.
    info.push_back(2);
    for (const uint32_t position : {0u, 44100u}) {
        ts::PutU32(info, position);
        ts::PutU16(info, 32768);
        ts::PutU16(info, static_cast<uint16_t>(position == 0 ? 0 : 16384));
    }
    return info;
}

// The record that FullSoundInfo must decode to; the two have to be changed together. The levels
// differ between the channels and the points, so a swap of left and right would show.
SoundInfo FullSoundInfoRecord() {
    SoundInfo info;
    info.syncStop = true;
    info.inPoint = 100;
    info.outPoint = 900;
    info.loopCount = 3;
    info.envelope = {{0, 32768, 0}, {44100, 32768, 16384}};
    return info;
}

// Does the same as Tags. The second name marks a place where the parts are fields of one body and
// not whole tags.
Bytes Body(std::initializer_list<Bytes> parts) { return Tags(parts); }

Bytes U16(uint16_t value) {
    Bytes out;
    ts::PutU16(out, value);
    return out;
}

// With zero false the name runs to the end of its body without a terminator, which is how the rows
// make a name that is cut short.
Bytes Text(const std::string& text, bool zero = true) {
    Bytes out(text.begin(), text.end());
    if (zero) out.push_back(0);
    return out;
}

TEST(SwfTags, RecordsFromTagBytes) {
    // These buffers are declared before the table and must outlive it, because the expected
    // records hold spans into them and not copies.
    const Bytes samples = Pattern(8);
    const Bytes frames = Pattern(30, 5);
    const Bytes block = Pattern(12, 9);
    const Bytes payload = Pattern(6, 3);
    const Bytes spriteTags = Tags({ts::EncodeTag(ts::kTagSoundStreamBlock, block), End()});
    const Bytes innerSprite = ts::DefineSpriteBody(5, 1, spriteTags);
    // The outer list holds an inner sprite that holds a stream block. The main reader must still
    // give one record, the outer sprite with its tag bytes unread.
    const Bytes outerSpriteTags = Tags({ts::EncodeTag(ts::kTagDefineSprite, innerSprite), End()});
    const Bytes soundTag = ts::EncodeTag(ts::kTagDefineSound, ts::DefineSoundBody(7, ts::SoundFlags(ts::kFormatRaw, 3, true, true), 100, samples));
    // The expected record for soundTag, shared by the rows that use the sound to show that reading
    // got that far. The 0 is the seek value, which is read from the body for MP3 alone; for PCM
    // the samples follow the count at once.
    const DefineSoundTag soundRecord{7, {SoundFormat::PcmNative, 3, true, true}, 100, 0, ByteSpan(samples)};
    struct Row {
        const char* name;
        uint8_t version;
        Bytes tags;
        // A ShowFrame belongs to the frame it ends: three of them are in frames 0, 1 and 2, and a
        // sound after the third is in frame 3. Tags read before a damaged one are still expected,
        // and a name list cut in its second name keeps the first.
        std::vector<Read> reads;
        // Set when the list itself breaks off. Damage inside a body that is fully there appears in
        // reads instead, and the list can still end well.
        std::optional<TagError> end;
    };
    // A tag header is 16 bits, the code above a 6-bit length: (14 << 6) | 5 is a DefineSound of 5
    // bytes, and with 1 byte left it is cut short. A length of 63 says that a 4-byte length
    // follows, as in the rows that claim 100 bytes. Where not even the two header bytes are there,
    // the code cannot be known and End stands in for it. A body that is too short is usually one
    // byte short: DefineSound needs 2 + 1 + 4 = 7 bytes before its data and gets 6.
    const Row rows[] = {
        {"DefineSound, PCM", 6, Tags({soundTag, End()}), {{0, soundRecord}}, {}},
        {"DefineSound, MP3 with its SeekSamples", 9,
         Tags({ts::EncodeTag(ts::kTagDefineSound, ts::DefineMp3SoundBody(2, ts::SoundFlags(ts::kFormatMp3, 2, true, false), 1152, -3, frames)), End()}),
         {{0, DefineSoundTag{2, {SoundFormat::Mp3, 2, true, false}, 1152, -3, ByteSpan(frames)}}}, {}},
        {"DefineSound of a format no decoder knows", 10,
         Tags({ts::EncodeTag(ts::kTagDefineSound, ts::DefineSoundBody(3, ts::SoundFlags(12, 0, false, false), 5, {})), End()}),
         {{0, DefineSoundTag{3, {static_cast<SoundFormat>(12), 0, false, false}, 5, 0, {}}}}, {}},
        {"DefineSound in the long header form", 6,
         Tags({ts::EncodeTag(ts::kTagDefineSound, ts::DefineSoundBody(7, ts::SoundFlags(ts::kFormatRaw, 3, true, true), 100, samples), true), End()}),
         {{0, soundRecord}}, {}},
        {"DefineSound too short for its count", 6, Tags({ts::EncodeTag(ts::kTagDefineSound, Bytes{7, 0, 0x3E, 1, 0, 0}), End()}),
         {{0, TooShort(TagCode::DefineSound)}}, {}},
        {"DefineSound of MP3 without room for its SeekSamples", 6,
         Tags({ts::EncodeTag(ts::kTagDefineSound, ts::DefineSoundBody(7, ts::SoundFlags(ts::kFormatMp3, 3, true, true), 1, {0})), End()}),
         {{0, TooShort(TagCode::DefineSound)}}, {}},
        {"SoundStreamHead", 4,
         Tags({ts::EncodeTag(ts::kTagSoundStreamHead, ts::SoundStreamHeadBody(ts::SoundFlags(ts::kFormatAdpcm, 1, true, false), 1470)), End()}),
         {{0, SoundStreamHeadTag{false, {SoundFormat::Adpcm, 1, true, false}, {SoundFormat::Adpcm, 1, true, false}, 1470, {}}}}, {}},
        {"SoundStreamHead2 of MP3 with its LatencySeek", 8,
         Tags({ts::EncodeTag(ts::kTagSoundStreamHead2, ts::SoundStreamHeadBody(ts::SoundFlags(ts::kFormatMp3, 3, true, true), 1152, true, -10)), End()}),
         {{0, SoundStreamHeadTag{true, {SoundFormat::Mp3, 3, true, true}, {SoundFormat::Mp3, 3, true, true}, 1152, int16_t{-10}}}}, {}},
        {"SoundStreamHead of MP3 without its LatencySeek", 8,
         Tags({ts::EncodeTag(ts::kTagSoundStreamHead, ts::SoundStreamHeadBody(ts::SoundFlags(ts::kFormatMp3, 3, true, true), 1152)), End()}),
         {{0, SoundStreamHeadTag{false, {SoundFormat::Mp3, 3, true, true}, {SoundFormat::Mp3, 3, true, true}, 1152, {}}}}, {}},
        {"SoundStreamHead cut short", 6, Tags({ts::EncodeTag(ts::kTagSoundStreamHead, Bytes{0x3E, 0x3E, 0x10}), End()}),
         {{0, TooShort(TagCode::SoundStreamHead)}}, {}},
        {"SoundStreamBlock", 6, Tags({ts::EncodeTag(ts::kTagSoundStreamBlock, block), End()}), {{0, SoundStreamBlockTag{ByteSpan(block)}}}, {}},
        {"sprites inside sprites", 6, Tags({ts::EncodeTag(ts::kTagDefineSprite, ts::DefineSpriteBody(4, 2, outerSpriteTags)), End()}),
         {{0, DefineSpriteTag{4, 2, ByteSpan(outerSpriteTags)}}}, {}},
        {"DefineSprite too short for its frame count", 6, Tags({ts::EncodeTag(ts::kTagDefineSprite, Bytes{4, 0, 1}), End()}),
         {{0, TooShort(TagCode::DefineSprite)}}, {}},
        {"ExportAssets", 8, Tags({ts::EncodeTag(ts::kTagExportAssets, ts::NamesBody({{1, "a"}, {0, "bgm"}})), End()}),
         {{0, ExportNamesTag{false, {{1, "a"}, {0, "bgm"}}}}}, {}},
        {"SymbolClass with a name cut short", 9,
         Tags({ts::EncodeTag(ts::kTagSymbolClass, Body({U16(3), U16(1), Text("Intro"), U16(2), Text("Cut", false)})), End()}),
         {{0, ExportNamesTag{true, {{1, "Intro"}}}}}, {}},
        {"DefineBinaryData", 9, Tags({ts::EncodeTag(ts::kTagDefineBinaryData, ts::DefineBinaryDataBody(6, payload)), End()}),
         {{0, DefineBinaryDataTag{6, ByteSpan(payload)}}}, {}},
        {"DefineBinaryData without its reserved bytes", 9, Tags({ts::EncodeTag(ts::kTagDefineBinaryData, Bytes{6, 0, 0, 0, 0}), End()}),
         {{0, TooShort(TagCode::DefineBinaryData)}}, {}},
        {"StartSound, every field of its sound info", 6, Tags({ts::EncodeTag(15, Body({U16(7), FullSoundInfo()})), End()}),
         {{0, StartSoundTag{7, FullSoundInfoRecord()}}}, {}},
        {"StartSound, envelope cut short", 6, Tags({ts::EncodeTag(15, Body({U16(7), Bytes{0x08, 3, 0, 0}})), End()}),
         {{0, TooShort(TagCode::StartSound)}}, {}},
        {"StartSound2", 9, Tags({ts::EncodeTag(89, Body({Text("Bang"), Bytes{0x10}})), End()}),
         {{0, StartSound2Tag{"Bang", SoundInfo{false, true, {}, {}, {}, {}}}}}, {}},
        {"StartSound2 with a name without its zero byte", 9, Tags({ts::EncodeTag(89, Text("Bang", false)), End()}),
         {{0, TagError{TagError::Kind::NameWithoutEnd, TagCode::StartSound2}}}, {}},
        {"DefineButtonSound", 6,
         Tags({ts::EncodeTag(17, Body({U16(9), U16(0), U16(3), Bytes{0x20}, U16(0), U16(4), Bytes{0x04, 2, 0}})), End()}),
         {{0, DefineButtonSoundTag{9, {{{0, {}}, {3, SoundInfo{true, false, {}, {}, {}, {}}}, {0, {}}, {4, SoundInfo{false, false, {}, {}, uint16_t{2}, {}}}}}}}},
         {}},
        {"DefineButtonSound cut in its last state", 6, Tags({ts::EncodeTag(17, Body({U16(9), U16(0), U16(0), U16(0)})), End()}),
         {{0, TooShort(TagCode::DefineButtonSound)}}, {}},
        {"PlaceObject", 1, Tags({ts::EncodeTag(ts::kTagPlaceObject, Body({U16(12), U16(3), Bytes{0}})), End()}),
         {{0, PlaceObjectTag{3, uint16_t{12}, false, false}}}, {}},
        {"PlaceObject2 of a new character", 6, Tags({ts::EncodeTag(ts::kTagPlaceObject2, ts::PlaceObject2Body(5, 12)), End()}),
         {{0, PlaceObjectTag{5, uint16_t{12}, false, false}}}, {}},
        {"PlaceObject2 moving what stands at its depth", 6,
         Tags({ts::EncodeTag(ts::kTagPlaceObject2, ts::PlaceObject2Body(5, {}, true)), End()}),
         {{0, PlaceObjectTag{5, {}, true, false}}}, {}},
        {"PlaceObject2 with clip actions, replacing the character", 6,
         Tags({ts::EncodeTag(ts::kTagPlaceObject2, Body({Bytes{0x83}, U16(5), U16(13), Pattern(6)})), End()}),
         {{0, PlaceObjectTag{5, uint16_t{13}, true, true}}}, {}},
        {"PlaceObject3 with a class name before its character", 9,
         Tags({ts::EncodeTag(ts::kTagPlaceObject3, Body({Bytes{0x02, 0x08}, U16(7), Text("Hero"), U16(21)})), End()}),
         {{0, PlaceObjectTag{7, uint16_t{21}, false, false}}}, {}},
        {"PlaceObject2 too short for its character", 6, Tags({ts::EncodeTag(ts::kTagPlaceObject2, Bytes{0x02, 5, 0, 12}), End()}),
         {{0, TooShort(TagCode::PlaceObject2)}}, {}},
        {"RemoveObject and RemoveObject2", 6,
         Tags({ts::EncodeTag(ts::kTagRemoveObject, Body({U16(12), U16(3)})), ts::EncodeTag(ts::kTagRemoveObject2, U16(4)), End()}),
         {{0, RemoveObjectTag{3}}, {0, RemoveObjectTag{4}}}, {}},
        {"RemoveObject2 too short for its depth", 6, Tags({ts::EncodeTag(ts::kTagRemoveObject2, Bytes{4}), End()}),
         {{0, TooShort(TagCode::RemoveObject2)}}, {}},
        {"scripts: DoAction, DoInitAction and both DoABC", 9,
         Tags({ts::EncodeTag(ts::kTagDoAction, ts::DoActionBody()), ts::EncodeTag(ts::kTagDoInitAction, Body({U16(4), Bytes{0}})),
               ts::EncodeTag(72, Pattern(5)), ts::EncodeTag(ts::kTagDoAbc, Pattern(9)), End()}),
         {{0, ScriptTag{}}, {0, ScriptTag{}}, {0, ScriptTag{}}, {0, ScriptTag{}}}, {}},
        {"frames counted by ShowFrame", 6,
         Tags({ts::EncodeTag(ts::kTagProtect, {}), ts::EncodeTag(ts::kTagShowFrame, {}), soundTag, ts::EncodeTag(ts::kTagShowFrame, {}),
               ts::EncodeTag(ts::kTagShowFrame, {}), soundTag, End()}),
         {{0, OtherTag{}}, {0, ShowFrameTag{}}, {1, soundRecord}, {1, ShowFrameTag{}}, {2, ShowFrameTag{}}, {3, soundRecord}}, {}},
        {"nothing after the End tag is read", 6, Tags({End(), soundTag}), {}, {}},
        {"a list without an End tag", 6, soundTag, {{0, soundRecord}}, kNoEnd},
        {"a length past the end", 6, Tags({soundTag, U16((14 << 6) | 5), Bytes(1)}), {{0, soundRecord}},
         TagError{TagError::Kind::CutShort, TagCode::DefineSound}},
        {"a long length past the end", 6, Tags({soundTag, U16((19 << 6) | 63), U16(100), U16(0), Bytes(10)}),
         {{0, soundRecord}}, TagError{TagError::Kind::CutShort, TagCode::SoundStreamBlock}},
        {"a long length cut short itself", 6, Tags({soundTag, U16((19 << 6) | 63), U16(100)}), {{0, soundRecord}},
         TagError{TagError::Kind::CutShort, TagCode::SoundStreamBlock}},
        {"a header cut short, its code unread", 6, Tags({soundTag, Bytes{0xC0}}), {{0, soundRecord}}, TagError{TagError::Kind::CutShort, TagCode::End}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Kept in a local for the whole comparison, since the records in it refer to the bytes it
        // owns.
        const Reading reading = ReadMovie(row.version, row.tags);
        EXPECT_EQ(reading.reads, row.reads);
        EXPECT_EQ(reading.end, row.end);
    }
}

// A sprite's tags are a list of their own, bounded by its body: read
// through, they give its records, a sprite inside it included, and the
// inner sprite's tags in turn.
TEST(SwfTags, SpritesInsideSpritesAreTagListsOfTheirOwn) {
    const Bytes block = Pattern(12, 9);
    // The same block stands before and after the End tag. A reader that ignored End would give a
    // second block, so the check below can tell the difference.
    const Bytes innerTags = Tags({ts::EncodeTag(ts::kTagSoundStreamBlock, block), End(), ts::EncodeTag(ts::kTagSoundStreamBlock, block)});
    // The ShowFrame puts the inner sprite in frame 1 of this list, and the missing End tag makes
    // the list finish at the edge of the sprite's body.
    const Bytes outerTags = Tags({ts::EncodeTag(ts::kTagShowFrame, {}), ts::EncodeTag(ts::kTagDefineSprite, ts::DefineSpriteBody(5, 1, innerTags))});
    const Bytes movie = Tags({ts::EncodeTag(ts::kTagDefineSprite, ts::DefineSpriteBody(4, 2, outerTags)), End()});

    // Holds the movie's bytes for the rest of the test: the outer and the inner reader both walk
    // spans into main.file.
    const Reading main = ReadMovie(6, movie);
    // The sprite counts as one tag of the main timeline. Its own tags are not mixed in, and a
    // caller that wants them opens a reader on the span.
    ASSERT_EQ(main.reads.size(), 1u);
    const auto* outer = std::get_if<DefineSpriteTag>(&main.reads[0].record);
    ASSERT_NE(outer, nullptr);
    CTagReader outerReader(outer->tags);
    EXPECT_EQ(DecodeTag(*outerReader.Next()), TagRecord{ShowFrameTag{}});
    const std::optional<SwfTag> innerTag = outerReader.Next();
    ASSERT_TRUE(innerTag);
    // Frames are counted from 0 in each list. The outer sprite is in frame 0 of the movie, and
    // this 1 comes from the ShowFrame inside the sprite.
    EXPECT_EQ(innerTag->frame, 1u);
    EXPECT_EQ(DecodeTag(*innerTag), TagRecord(DefineSpriteTag{5, 1, ByteSpan(innerTags)}));
    // The movie's End tag comes right after this sprite's body. Ending here with an error, and not
    // at that tag, shows that the reader keeps to the body's bounds.
    EXPECT_FALSE(outerReader.Next());
    EXPECT_EQ(outerReader.Error(), kNoEnd);  // the outer sprite's list has no End of its own

    // The decoded record is a temporary, but its tags point into main.file, which outlives it.
    CTagReader innerReader(std::get<DefineSpriteTag>(DecodeTag(*innerTag)).tags);
    EXPECT_EQ(DecodeTag(*innerReader.Next()), TagRecord{SoundStreamBlockTag{ByteSpan(block)}});
    EXPECT_FALSE(innerReader.Next());  // its End: the block after it is never read
    EXPECT_EQ(innerReader.Error(), std::nullopt);
}

// An MP3 stream's block: its SampleCount and SeekSamples, then its frames.
TEST(SwfTags, Mp3StreamBlocks) {
    const Bytes frames = Pattern(20);
    // The body is a 2-byte sample count, a signed 2-byte seek value and the 20 frame bytes. The -2
    // is stored as FE FF, so reading it without a sign would give 65534.
    const Bytes body = ts::Mp3StreamBlockBody(576, -2, frames);
    EXPECT_EQ(ReadMp3StreamBlock(ByteSpan(body)), (Mp3StreamBlock{576, -2, ByteSpan(frames)}));
    // The count is whole, 40 02 being 576 with the low byte first, but one of the two seek bytes
    // is missing. The block is then refused as a whole and no partial result is given.
    const Bytes cut = {0x40, 0x02, 0x00};
    EXPECT_EQ(ReadMp3StreamBlock(ByteSpan(cut)), std::nullopt);
}

}  // namespace
