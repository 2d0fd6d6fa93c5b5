#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "files/PosixFiles.h"
#include "swf/SwfFile.h"

namespace {

enum : uint32_t {
    kTagEnd = 0,
    kTagDefineSound = 14,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagDefineSprite = 39,
    kTagSoundStreamHead2 = 45,
    kTagExportAssets = 56,
    kTagSymbolClass = 76,
    kTagDefineBinaryData = 87,
};

enum : uint32_t { kFormatMp3 = 2 };

// Names one character may keep (a movie names a sound once or twice).
constexpr size_t kMaxNamesKept = 64;

// Sprites nested deeper than this are stepped over like any other tag, so a
// damaged or hostile movie cannot exhaust the stack.
constexpr int kMaxSpriteDepth = 64;

}  // namespace

bool CSwfFile::ExtractSounds(const std::string& path, bool convert, const std::string& outputFolder) {
    Reset();
    convertToMp3 = convert;
    try {
        if (!Load(path, false)) return false;
        return ExtractLoadedSounds(outputFolder);
    } catch (const std::bad_alloc&) {
        // Memory ran out while the movie was handled: it fails alone, and
        // nothing of it stays.
        AbandonExtraction();
        loadError = kOutOfMemory;
        return false;
    }
}

bool CSwfFile::ExtractLoadedSounds(const std::string& outputFolder) {
    if (!outputFolder.empty()) {
        // The outputs are named after the movie's file name in that folder.
        const size_t slash = stem.rfind('/');
        const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
        stem = outputFolder.back() == '/' ? outputFolder + name : outputFolder + "/" + name;
    }
    WalkMovie();
    if (extractEmbedded) {
        uint64_t budgetLeft = embeddedBytesBudget;
        ExtractEmbeddedMovies(1, budgetLeft);
    }
    // What was read of a movie that shrank while it was mapped, or that
    // another program wrote meanwhile (a mapped movie sees the new bytes, a
    // read one may hold a mix), cannot be trusted: its sounds are taken back.
    const char* untrusted = data.Lost()                 ? "the file shrank while it was read"
                            : MovieChangedSinceOpened() ? "the file changed while it was read"
                                                        : nullptr;
    if (untrusted) {
        RemoveProduced();
        loadError = untrusted;
        data.reset();
        return false;
    }
    if (convertToMp3) ConvertWavsToMp3();
    return true;
}

void CSwfFile::WalkMovie() {
    WalkTags(false);
    if (stream.IsOpen()) CloseStream();
    NameExportedSounds();
    std::vector<uint8_t>().swap(decodeBuffer);
    streamBuffer.Release();
    eventBuffer.Release();
}

// Reads the tag header at pos. A header or body that does not fit before
// readEnd (the end of the image or of the enclosing sprite body) sets
// `overrun`; nextTagPos then stays at readEnd.
uint32_t CSwfFile::ReadTagHeader() {
    const uint32_t codeAndLength = ReadU16();
    const uint32_t code = codeAndLength >> 6;
    uint32_t length = codeAndLength & 63;
    if (length == 63) length = ReadU32();
    const uint64_t next = static_cast<uint64_t>(pos) + length;
    if (overrun || next > readEnd) {
        overrun = true;
        nextTagPos = readEnd;
    } else {
        nextTagPos = static_cast<uint32_t>(next);
    }
    return code;
}

// Walks one timeline: the main one from firstTagPos, or a sprite's from its
// body at pos, whose end the caller has set as readEnd. The walk stops at the
// End tag, or where a tag no longer fits in the timeline.
bool CSwfFile::WalkTags(bool inSprite) {
    uint32_t end;
    if (inSprite) {
        end = readEnd;
        Skip(2);  // SpriteId
        Skip(2);  // FrameCount
    } else {
        end = static_cast<uint32_t>(std::min<size_t>(dataSize, fileLength));
        pos = std::min(firstTagPos, end);
        ResetBits();
    }

    for (;;) {
        readEnd = end;
        overrun = false;
        const uint32_t code = ReadTagHeader();
        if (overrun || code == kTagEnd) break;
        const uint32_t next = nextTagPos;
        readEnd = next;  // handlers read inside the tag body only
        switch (code) {
        case kTagDefineSound: OnDefineSound(); break;
        case kTagSoundStreamHead:
        case kTagSoundStreamHead2: OnSoundStreamHead(); break;
        case kTagSoundStreamBlock: OnSoundStreamBlock(); break;
        case kTagDefineSprite: OnDefineSprite(); break;
        case kTagExportAssets:
        case kTagSymbolClass: OnExportNames(); break;
        case kTagDefineBinaryData: OnDefineBinaryData(); break;
        default: break;
        }
        pos = next;
        ResetBits();
    }
    readEnd = end;
    return true;
}

// Speech sounds are written only when asked for; otherwise they, and sounds
// of a format no decoder knows, are passed over without using a number, and
// listed as skipped.
void CSwfFile::OnDefineSound() {
    const uint32_t soundId = ReadU16();
    const uint32_t format = GetBits(4);
    const uint32_t rateIndex = GetBits(2);
    const bool is16Bit = GetBits(1) != 0;
    const bool isStereo = GetBits(1) != 0;
    const uint32_t sampleCount = ReadU32();
    if (format == kFormatMp3) Skip(2);  // SeekSamples
    if (overrun) return;  // the body is too short for its own fields

    soundsAndSprites.set(soundId);
    eventOrigin = SoundOrigin{};
    eventOrigin.codec = CodecOfFormat(format);
    eventOrigin.format = format;
    eventOrigin.characterId = static_cast<uint16_t>(soundId);
    eventOrigin.timeline = timeline;
    switch (format) {
    case 0:
    case 3: ExportPcmSound(rateIndex, is16Bit, isStereo, sampleCount); break;
    case 1: ExportAdpcmSound(rateIndex, is16Bit, isStereo, sampleCount); break;
    case kFormatMp3: ExportMp3Sound(rateIndex, is16Bit, isStereo, sampleCount); break;
    default:
        if (extractSpeech && IsSpeechCodec(eventOrigin.codec)) {
            ExportSpeechSound(format, rateIndex, isStereo, sampleCount);
        } else {
            skipped.push_back({eventOrigin, IsSpeechCodec(eventOrigin.codec)});
        }
        break;
    }
}

void CSwfFile::OnSoundStreamHead() {
    Skip(1);  // playback settings
    stream.format = GetBits(4);
    stream.rateIndex = GetBits(2);
    stream.is16Bit = GetBits(1);
    stream.isStereo = GetBits(1);
    stream.blockSampleCount = ReadU16();
    // A head cut short still ends the previous stream, but opens nothing.
    if (overrun) stream.blockSampleCount = 0;

    if (stream.IsOpen()) CloseStream();
    // A stream whose format is not extracted is reported once its first
    // block shows that it holds sound.
    stream.skipPending = false;
    if (!OpenStreamOutput() && stream.format > 3) {
        const SoundCodec codec = CodecOfFormat(stream.format);
        stream.skipPending = !(extractSpeech && IsSpeechCodec(codec));
    }
}

void CSwfFile::OnSoundStreamBlock() {
    if (stream.IsOpen()) {
        WriteStreamBlock();
    } else if (stream.skipPending) {
        stream.skipPending = false;
        SkippedSound sound;
        sound.origin.codec = CodecOfFormat(stream.format);
        sound.origin.format = stream.format;
        sound.origin.isStream = true;
        sound.origin.timeline = timeline;
        sound.decodable = IsSpeechCodec(sound.origin.codec);
        skipped.push_back(sound);
    }
}

// The enclosing timeline's stream is set aside while the sprite is walked and
// resumed, with its file still open, afterwards. Saved states are kept in
// spare nodes between sprites so that walking a sprite allocates nothing.
void CSwfFile::OnDefineSprite() {
    if (spriteDepth >= kMaxSpriteDepth) return;

    if (spareStates.empty()) {
        streamStack.emplace_front();
    } else {
        streamStack.splice(streamStack.begin(), spareStates, spareStates.begin());
    }
    std::swap(streamStack.front(), stream);
    stream = StreamState{};

    const uint16_t enclosing = timeline;
    timeline = static_cast<uint16_t>(pos + 2 <= readEnd ? data[pos] | (data[pos + 1] << 8) : 0);  // SpriteId
    soundsAndSprites.set(timeline);
    ++spriteDepth;
    WalkTags(true);
    --spriteDepth;
    if (stream.IsOpen()) CloseStream();
    timeline = enclosing;

    std::swap(stream, streamStack.front());
    spareStates.splice(spareStates.begin(), streamStack, streamStack.begin());
}

// ExportAssets and SymbolClass: a count, then for each a character id and a
// name ending in a zero byte. The names of sounds and sprites defined before
// (and of the main timeline, id 0) are kept for the manifest of scripts, at
// most kMaxNamesKept for one character.
void CSwfFile::OnExportNames() {
    const uint32_t count = ReadU16();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = ReadU16();
        if (overrun) break;
        const uint8_t* start = data.get() + pos;
        const auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, readEnd - pos));
        if (zero == nullptr) break;  // a name cut short is not a name
        pos = static_cast<uint32_t>(zero - data.get()) + 1;
        if (id != 0 && !soundsAndSprites.test(id)) continue;
        std::shared_ptr<std::vector<std::string>>& names = exportNames[static_cast<uint16_t>(id)];
        if (!names) names = std::make_shared<std::vector<std::string>>();
        if (names->size() < kMaxNamesKept) {
            names->emplace_back(reinterpret_cast<const char*>(start), static_cast<size_t>(zero - start));
        }
    }
}

// Gives every produced and skipped sound the names of its character: the
// event sound itself, or the timeline a stream plays on. The names come
// after the definitions in the movie, so this runs after the walk.
void CSwfFile::NameExportedSounds() {
    if (exportNames.empty()) return;
    auto name = [this](SoundOrigin& origin) {
        const auto found = exportNames.find(origin.isStream ? origin.timeline : origin.characterId);
        if (found != exportNames.end()) origin.exportNames = found->second;
    };
    for (SoundFileInfo& record : produced) name(record.origin);
    for (SkippedSound& sound : skipped) name(sound.origin);
}
