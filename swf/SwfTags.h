#pragma once

// The tags of a movie's timelines and the records of those the extraction
// reads. CTagReader goes through one timeline's tag list and gives each
// tag's code, its body as a span that ends where the tag ends, and the frame
// it is in; DecodeTag makes a typed record of a tag from its own body alone,
// so nothing read for a tag can reach past it.
//
// Tag header (little-endian): 16 bits, the code in bits 15..6 and the body
// length in bits 5..0; a length of 63 means a 32-bit length follows.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "swf/ByteSpan.h"
#include "swf/SoundFileInfo.h"
#include "swf/SoundInfo.h"

enum class TagCode : uint16_t {
    End = 0,
    ShowFrame = 1,
    PlaceObject = 4,
    RemoveObject = 5,
    DoAction = 12,
    DefineSound = 14,
    StartSound = 15,
    DefineButtonSound = 17,
    SoundStreamHead = 18,
    SoundStreamBlock = 19,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineSprite = 39,
    SoundStreamHead2 = 45,
    ExportAssets = 56,
    DoInitAction = 59,
    PlaceObject3 = 70,
    DoAbcWithoutFlags = 72,  // DoABC as the first players of ActionScript 3 read it
    SymbolClass = 76,
    DoAbc = 82,
    DefineBinaryData = 87,
    StartSound2 = 89,
};

// Sample rates indexed by the 2-bit rate field of a sound flags byte.
inline constexpr uint32_t kSoundRates[4] = {5512, 11025, 22050, 44100};

// How a sound is stored, by its sound flags byte: SoundFormat 4 bits, rate
// 2, size 1, type 1.
struct SoundEncoding {
    SoundFormat format = SoundFormat::PcmNative;
    uint8_t rateIndex = 0;  // into kSoundRates
    bool is16Bit = false;
    bool isStereo = false;

    uint32_t SampleRate() const { return kSoundRates[rateIndex & 3]; }
    bool operator==(const SoundEncoding&) const = default;
};

// DefineSound: an event sound. For MP3 its data begins with SeekSamples,
// which is read into seekSamples; data is then the MP3 frames.
struct DefineSoundTag {
    uint16_t id = 0;
    SoundEncoding flags;
    uint32_t sampleCount = 0;  // sample frames
    int16_t seekSamples = 0;   // MP3 only
    ByteSpan data;

    bool operator==(const DefineSoundTag&) const = default;
};

// SoundStreamHead and SoundStreamHead2: the sound stream of the timeline
// from here on.
struct SoundStreamHeadTag {
    bool head2 = false;
    SoundEncoding playback;       // how the movie asks for it to be played
    SoundEncoding stream;         // how its blocks store it
    uint16_t blockSampleCount = 0;
    std::optional<int16_t> latencySeek;  // MP3 streams, when the head holds it

    bool operator==(const SoundStreamHeadTag&) const = default;
};

// SoundStreamBlock: one block of the timeline's stream; what its bytes are
// depends on the stream's head (ReadMp3StreamBlock for an MP3 stream).
struct SoundStreamBlockTag {
    ByteSpan data;

    bool operator==(const SoundStreamBlockTag&) const = default;
};

// The block of an MP3 stream: its SampleCount and SeekSamples, then frames.
struct Mp3StreamBlock {
    uint16_t sampleCount = 0;
    int16_t seekSamples = 0;
    ByteSpan frames;

    bool operator==(const Mp3StreamBlock&) const = default;
};
// None when the block is too short for its two fields.
std::optional<Mp3StreamBlock> ReadMp3StreamBlock(ByteSpan data);

// DefineSprite: a timeline of its own, with its own tag list.
struct DefineSpriteTag {
    uint16_t id = 0;
    uint16_t frameCount = 0;
    ByteSpan tags;

    bool operator==(const DefineSpriteTag&) const = default;
};

struct NamedCharacter {
    uint16_t id = 0;
    std::string_view name;

    bool operator==(const NamedCharacter&) const = default;
};

// ExportAssets and SymbolClass: names given to characters (id 0: the movie
// itself), in tag order. A name cut short, and every pair after it, is no
// name.
struct ExportNamesTag {
    bool symbolClass = false;
    std::vector<NamedCharacter> names;

    bool operator==(const ExportNamesTag&) const = default;
};

// DefineBinaryData: data of the movie's scripts (a whole movie, for a movie
// inside a movie), after the character id and 4 reserved bytes.
struct DefineBinaryDataTag {
    uint16_t id = 0;
    ByteSpan data;

    bool operator==(const DefineBinaryDataTag&) const = default;
};

// StartSound: the event sound soundId starts (or stops) in this frame.
struct StartSoundTag {
    uint16_t soundId = 0;
    SoundInfo info;

    bool operator==(const StartSoundTag&) const = default;
};

// StartSound2: the same for a sound known by its class name.
struct StartSound2Tag {
    std::string_view className;
    SoundInfo info;

    bool operator==(const StartSound2Tag&) const = default;
};

// DefineButtonSound: the sounds of a button's four state changes (over-up
// to idle, idle to over-up, over-up to over-down, over-down to over-up);
// soundId 0 plays nothing.
struct ButtonStateSound {
    uint16_t soundId = 0;
    SoundInfo info;

    bool operator==(const ButtonStateSound&) const = default;
};

struct DefineButtonSoundTag {
    uint16_t buttonId = 0;
    std::array<ButtonStateSound, 4> states;

    bool operator==(const DefineButtonSoundTag&) const = default;
};

struct ShowFrameTag {
    bool operator==(const ShowFrameTag&) const = default;
};

// PlaceObject, PlaceObject2 and PlaceObject3: a character put at a depth of
// the timeline's display list, or the one there changed.
struct PlaceObjectTag {
    uint16_t depth = 0;
    std::optional<uint16_t> characterId;  // none: the character at depth stays
    // PlaceObject2 and 3: the character at depth is changed (and replaced when
    // characterId names one) rather than a new one put there.
    bool move = false;
    bool hasClipActions = false;  // scripts run on the events of the placed sprite

    bool operator==(const PlaceObjectTag&) const = default;
};

// RemoveObject and RemoveObject2: what stands at a depth goes.
struct RemoveObjectTag {
    uint16_t depth = 0;

    bool operator==(const RemoveObjectTag&) const = default;
};

// DoAction, DoInitAction and DoABC: the movie's scripts (never run here).
struct ScriptTag {
    bool operator==(const ScriptTag&) const = default;
};

// Any tag the extraction does not read.
struct OtherTag {
    bool operator==(const OtherTag&) const = default;
};

// What went wrong reading a tag, and which tag it was.
struct TagError {
    enum class Kind : uint8_t {
        CutShort,        // its header or body runs past the end of its timeline
        NoEndTag,        // the timeline ends, between two tags, without an End tag
        BodyTooShort,    // its body is shorter than its own fields
        NameWithoutEnd,  // a name runs to the end of the body without its zero byte
    };
    Kind kind = Kind::CutShort;
    TagCode code = TagCode::End;  // End too for a header too short to hold a code

    bool operator==(const TagError&) const = default;
};

using TagRecord = std::variant<OtherTag, ShowFrameTag, DefineSoundTag, SoundStreamHeadTag, SoundStreamBlockTag,
                               DefineSpriteTag, ExportNamesTag, DefineBinaryDataTag, StartSoundTag, StartSound2Tag,
                               DefineButtonSoundTag, PlaceObjectTag, RemoveObjectTag, ScriptTag, TagError>;

// One tag as it stands in its timeline.
struct SwfTag {
    TagCode code = TagCode::End;
    uint32_t frame = 0;  // the ShowFrame tags before it on its timeline: 0 in the first frame
    ByteSpan body;
};

// The tags of one timeline: the main one (from the first tag to the end of
// the image) or a sprite's (its DefineSprite body after the id and count).
class CTagReader {
public:
    explicit CTagReader(ByteSpan tags) : tags_(tags) {}

    // The next tag; none at the End tag, at the end of the list, and where a
    // tag does not fit in it (Error() then says which).
    std::optional<SwfTag> Next();
    // Why the list ended other than at its End tag; none after the End tag.
    const std::optional<TagError>& Error() const { return error_; }

private:
    // Asks the processor for the bytes a little ahead of the next tag, in
    // batches: once half of what was asked for is behind.
    void ReadAhead() {
        if (pos_ + kReadAheadBytes / 2 >= readAhead_) ReadFurtherAhead();
    }
    void ReadFurtherAhead();
    static constexpr size_t kReadAheadBytes = 8192;
    static constexpr uint32_t kLongLength = 63;  // the short length field's mark of a 32-bit length

    ByteSpan tags_;
    size_t pos_ = 0;
    size_t readAhead_ = 0;  // the bytes asked for so far
    uint32_t frame_ = 0;
    bool ended_ = false;
    std::optional<TagError> error_;
};

// The header is read straight from the bytes, and inline: the walk of a
// movie of many small tags spends most of its time here.
inline std::optional<SwfTag> CTagReader::Next() {
    if (ended_) return std::nullopt;
    ReadAhead();
    const size_t left = tags_.size - pos_;
    if (left == 0) {
        ended_ = true;
        error_ = TagError{TagError::Kind::NoEndTag, TagCode::End};
        return std::nullopt;
    }
    if (left < 2) {  // not even its code is there
        ended_ = true;
        error_ = TagError{TagError::Kind::CutShort, TagCode::End};
        return std::nullopt;
    }
    const uint8_t* at = tags_.data + pos_;
    const uint32_t codeAndLength = at[0] | (static_cast<uint32_t>(at[1]) << 8);
    const TagCode code = static_cast<TagCode>(codeAndLength >> 6);
    uint64_t length = codeAndLength & kLongLength;
    size_t header = 2;
    if (length == kLongLength) {
        header = 6;
        length = left < header ? 0
                               : at[2] | (static_cast<uint32_t>(at[3]) << 8) | (static_cast<uint32_t>(at[4]) << 16) |
                                     (static_cast<uint32_t>(at[5]) << 24);
    }
    if (left < header || length > left - header) {
        ended_ = true;
        error_ = TagError{TagError::Kind::CutShort, code};
        return std::nullopt;
    }
    if (code == TagCode::End) {
        ended_ = true;
        return std::nullopt;
    }
    SwfTag tag{code, frame_, ByteSpan(at + header, static_cast<size_t>(length))};
    pos_ += header + static_cast<size_t>(length);
    if (code == TagCode::ShowFrame) ++frame_;
    return tag;
}

// The record of a tag, from its body alone.
TagRecord DecodeTag(const SwfTag& tag);
