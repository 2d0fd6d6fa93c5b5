#include "swf/SwfTags.h"

#include <algorithm>

#include "swf/SwfBitReader.h"

namespace {

constexpr size_t kEnvelopePointBytes = 8;

TagError ErrorOf(TagError::Kind kind, TagCode code) { return {kind, code}; }

SoundEncoding ReadSoundFlags(CSwfBitReader& bits) {
    SoundEncoding flags;
    flags.format = static_cast<SoundFormat>(bits.GetBits(4));
    flags.rateIndex = static_cast<uint8_t>(bits.GetBits(2));
    flags.is16Bit = bits.GetBits(1) != 0;
    flags.isStereo = bits.GetBits(1) != 0;
    return flags;
}

// SOUNDINFO: a flags byte (2 reserved bits, SyncStop, SyncNoMultiple,
// HasEnvelope, HasLoops, HasOutPoint, HasInPoint), then the fields it says
// are there. False when the body ends inside them.
bool ReadSoundInfo(CSwfBitReader& bits, SoundInfo& info) {
    bits.ResetBits();
    bits.GetBits(2);
    info.syncStop = bits.GetBits(1) != 0;
    info.syncNoMultiple = bits.GetBits(1) != 0;
    const bool hasEnvelope = bits.GetBits(1) != 0;
    const bool hasLoops = bits.GetBits(1) != 0;
    const bool hasOutPoint = bits.GetBits(1) != 0;
    const bool hasInPoint = bits.GetBits(1) != 0;
    if (hasInPoint) info.inPoint = bits.ReadU32();
    if (hasOutPoint) info.outPoint = bits.ReadU32();
    if (hasLoops) info.loopCount = static_cast<uint16_t>(bits.ReadU16());
    if (hasEnvelope) {
        const uint32_t points = bits.ReadU8();
        if (bits.Overrun() || points * kEnvelopePointBytes > bits.Remaining()) return false;
        info.envelope.resize(points);
        for (EnvelopePoint& point : info.envelope) {
            point.position44 = bits.ReadU32();
            point.leftLevel = static_cast<uint16_t>(bits.ReadU16());
            point.rightLevel = static_cast<uint16_t>(bits.ReadU16());
        }
    }
    return !bits.Overrun();
}

TagRecord ReadDefineSound(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    DefineSoundTag sound;
    sound.id = static_cast<uint16_t>(bits.ReadU16());
    sound.flags = ReadSoundFlags(bits);
    sound.sampleCount = bits.ReadU32();
    if (sound.flags.format == SoundFormat::Mp3) sound.seekSamples = static_cast<int16_t>(bits.ReadS16());
    if (bits.Overrun()) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    sound.data = bits.Rest();
    return sound;
}

TagRecord ReadSoundStreamHead(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    SoundStreamHeadTag head;
    head.head2 = tag.code == TagCode::SoundStreamHead2;
    head.playback = ReadSoundFlags(bits);
    head.stream = ReadSoundFlags(bits);
    head.blockSampleCount = static_cast<uint16_t>(bits.ReadU16());
    if (bits.Overrun()) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    if (head.stream.format == SoundFormat::Mp3 && bits.Remaining() >= 2) head.latencySeek = static_cast<int16_t>(bits.ReadS16());
    return head;
}

TagRecord ReadDefineSprite(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    DefineSpriteTag sprite;
    sprite.id = static_cast<uint16_t>(bits.ReadU16());
    sprite.frameCount = static_cast<uint16_t>(bits.ReadU16());
    if (bits.Overrun()) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    sprite.tags = bits.Rest();
    return sprite;
}

// A count, then for each an id and a name ending in a zero byte.
TagRecord ReadExportNames(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    ExportNamesTag names;
    names.symbolClass = tag.code == TagCode::SymbolClass;
    const uint32_t count = bits.ReadU16();
    names.names.reserve(std::min<size_t>(count, bits.Remaining() / 3));
    for (uint32_t i = 0; i < count && !bits.Overrun(); ++i) {
        const uint16_t id = static_cast<uint16_t>(bits.ReadU16());
        if (bits.Overrun()) break;
        const std::optional<std::string_view> name = bits.ReadString();
        if (!name) break;
        names.names.push_back({id, *name});
    }
    return names;
}

TagRecord ReadDefineBinaryData(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    DefineBinaryDataTag binary;
    binary.id = static_cast<uint16_t>(bits.ReadU16());
    bits.Skip(4);  // reserved
    if (bits.Overrun()) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    binary.data = bits.Rest();
    return binary;
}

TagRecord ReadStartSound(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    StartSoundTag start;
    start.soundId = static_cast<uint16_t>(bits.ReadU16());
    if (!ReadSoundInfo(bits, start.info)) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    return start;
}

TagRecord ReadStartSound2(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    StartSound2Tag start;
    const std::optional<std::string_view> name = bits.ReadString();
    if (!name) return ErrorOf(TagError::Kind::NameWithoutEnd, tag.code);
    start.className = *name;
    if (!ReadSoundInfo(bits, start.info)) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    return start;
}

TagRecord ReadDefineButtonSound(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    DefineButtonSoundTag button;
    button.buttonId = static_cast<uint16_t>(bits.ReadU16());
    for (ButtonStateSound& state : button.states) {
        state.soundId = static_cast<uint16_t>(bits.ReadU16());
        if (bits.Overrun() || (state.soundId != 0 && !ReadSoundInfo(bits, state.info)))
            return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    }
    return button;
}

// PlaceObject: CharacterId and Depth (then a matrix, not read).
TagRecord ReadPlaceObject(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    PlaceObjectTag place;
    place.characterId = static_cast<uint16_t>(bits.ReadU16());
    place.depth = static_cast<uint16_t>(bits.ReadU16());
    if (bits.Overrun()) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    return place;
}

// PlaceObject2: a flags byte (HasClipActions, HasClipDepth, HasName,
// HasRatio, HasColorTransform, HasMatrix, HasCharacter, Move), Depth, then
// CharacterId when it has one. PlaceObject3 has a second flags byte (...,
// HasImage, HasClassName, ...) and, before the CharacterId, a class name
// when it says so.
TagRecord ReadPlaceObject2(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    PlaceObjectTag place;
    const uint32_t flags = bits.ReadU8();
    const uint32_t flags3 = tag.code == TagCode::PlaceObject3 ? bits.ReadU8() : 0;
    place.depth = static_cast<uint16_t>(bits.ReadU16());
    if (bits.Overrun()) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    place.hasClipActions = (flags & 0x80) != 0;
    place.move = (flags & 0x01) != 0;
    const bool hasCharacter = (flags & 0x02) != 0;
    const bool hasClassName = (flags3 & 0x08) != 0 || ((flags3 & 0x10) != 0 && hasCharacter);
    if (hasClassName && !bits.ReadString()) return ErrorOf(TagError::Kind::NameWithoutEnd, tag.code);
    if (hasCharacter) {
        place.characterId = static_cast<uint16_t>(bits.ReadU16());
        if (bits.Overrun()) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    }
    return place;
}

// RemoveObject: CharacterId and Depth; RemoveObject2: Depth.
TagRecord ReadRemoveObject(const SwfTag& tag) {
    CSwfBitReader bits(tag.body);
    if (tag.code == TagCode::RemoveObject) bits.Skip(2);
    RemoveObjectTag remove{static_cast<uint16_t>(bits.ReadU16())};
    if (bits.Overrun()) return ErrorOf(TagError::Kind::BodyTooShort, tag.code);
    return remove;
}

}  // namespace

// Read straight from the bytes: one comes with every block of an MP3 stream.
std::optional<Mp3StreamBlock> ReadMp3StreamBlock(ByteSpan data) {
    if (data.size < 4) return std::nullopt;
    Mp3StreamBlock block;
    block.sampleCount = static_cast<uint16_t>(data.data[0] | (data.data[1] << 8));
    block.seekSamples = static_cast<int16_t>(static_cast<uint16_t>(data.data[2] | (data.data[3] << 8)));
    block.frames = data.Sub(4);
    return block;
}

// Where each tag's header lies depends on the tag before it: a walk over
// many small tags (an MP3 stream of one frame a block) waits on memory at
// every header unless the bytes are on their way already. Asked for
// kReadAheadBytes ahead, a cache line at a time, they come while the tags
// before them are handled, as a copy of the whole movie would bring them.
constexpr size_t kCacheLine = 64;

void CTagReader::ReadFurtherAhead() {
    const size_t until = std::min(tags_.size, pos_ + kReadAheadBytes);
    for (readAhead_ = std::max(readAhead_, pos_); readAhead_ < until; readAhead_ += kCacheLine)
        __builtin_prefetch(tags_.data + readAhead_);
}

TagRecord DecodeTag(const SwfTag& tag) {
    switch (tag.code) {
    case TagCode::ShowFrame: return ShowFrameTag{};
    case TagCode::DefineSound: return ReadDefineSound(tag);
    case TagCode::SoundStreamHead:
    case TagCode::SoundStreamHead2: return ReadSoundStreamHead(tag);
    case TagCode::SoundStreamBlock: return SoundStreamBlockTag{tag.body};
    case TagCode::DefineSprite: return ReadDefineSprite(tag);
    case TagCode::ExportAssets:
    case TagCode::SymbolClass: return ReadExportNames(tag);
    case TagCode::DefineBinaryData: return ReadDefineBinaryData(tag);
    case TagCode::StartSound: return ReadStartSound(tag);
    case TagCode::StartSound2: return ReadStartSound2(tag);
    case TagCode::DefineButtonSound: return ReadDefineButtonSound(tag);
    case TagCode::PlaceObject: return ReadPlaceObject(tag);
    case TagCode::PlaceObject2:
    case TagCode::PlaceObject3: return ReadPlaceObject2(tag);
    case TagCode::RemoveObject:
    case TagCode::RemoveObject2: return ReadRemoveObject(tag);
    case TagCode::DoAction:
    case TagCode::DoInitAction:
    case TagCode::DoAbcWithoutFlags:
    case TagCode::DoAbc: return ScriptTag{};
    default: return OtherTag{};
    }
}
