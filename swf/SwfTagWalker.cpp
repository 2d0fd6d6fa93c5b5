#include <algorithm>
#include <utility>

#include "swf/SwfFile.h"

namespace {

enum : uint32_t {
    kTagEnd = 0,
    kTagDefineSound = 14,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagDefineSprite = 39,
    kTagSoundStreamHead2 = 45,
};

enum : uint32_t { kFormatMp3 = 2 };

// Sprites nested deeper than this are stepped over like any other tag, so a
// damaged or hostile movie cannot exhaust the stack.
constexpr int kMaxSpriteDepth = 64;

}  // namespace

bool CSwfFile::ExtractSounds(const std::string& path, bool convert, const std::string& outputFolder) {
    Reset();
    convertToMp3 = convert;
    if (!Load(path, false)) return false;
    return ExtractLoadedSounds(outputFolder);
}

bool CSwfFile::ExtractLoadedSounds(const std::string& outputFolder) {
    if (!outputFolder.empty()) {
        // The outputs are named after the movie's file name in that folder.
        const size_t slash = stem.rfind('/');
        const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
        stem = outputFolder.back() == '/' ? outputFolder + name : outputFolder + "/" + name;
    }
    WalkTags(false);
    if (stream.IsOpen()) CloseStream();
    std::vector<uint8_t>().swap(decodeBuffer);
    streamBuffer.Release();
    eventBuffer.Release();
    if (data.Lost()) {
        // The movie shrank while it was mapped: what was read of it cannot be
        // trusted, as when it shrinks while it is read into memory.
        RemoveProduced();
        loadError = "the file shrank while it was read";
        data.reset();
        return false;
    }
    if (convertToMp3) ConvertWavsToMp3();
    return true;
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
        default: break;
        }
        pos = next;
        ResetBits();
    }
    readEnd = end;
    return true;
}

void CSwfFile::OnDefineSound() {
    Skip(2);  // SoundId
    const uint32_t format = GetBits(4);
    const uint32_t rateIndex = GetBits(2);
    const bool is16Bit = GetBits(1) != 0;
    const bool isStereo = GetBits(1) != 0;
    const uint32_t sampleCount = ReadU32();
    if (format == kFormatMp3) Skip(2);  // SeekSamples
    if (overrun) return;  // the body is too short for its own fields

    switch (format) {
    case 0:
    case 3: ExportPcmSound(rateIndex, is16Bit, isStereo, sampleCount); break;
    case 1: ExportAdpcmSound(rateIndex, is16Bit, isStereo, sampleCount); break;
    case kFormatMp3: ExportMp3Sound(rateIndex, is16Bit, isStereo, sampleCount); break;
    default: break;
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
    OpenStreamOutput();
}

void CSwfFile::OnSoundStreamBlock() {
    if (stream.IsOpen()) WriteStreamBlock();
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

    ++spriteDepth;
    WalkTags(true);
    --spriteDepth;
    if (stream.IsOpen()) CloseStream();

    std::swap(stream, streamStack.front());
    spareStates.splice(spareStates.begin(), streamStack, streamStack.begin());
}
