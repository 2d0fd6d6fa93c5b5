#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

// Tag codes the tests use.
enum TestTagCode : uint16_t {
    kTagEnd = 0,
    kTagShowFrame = 1,
    kTagPlaceObject = 4,
    kTagRemoveObject = 5,
    kTagDoAction = 12,
    kTagDefineSound = 14,
    kTagStartSound = 15,
    kTagDefineButtonSound = 17,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagProtect = 24,
    kTagPlaceObject2 = 26,
    kTagRemoveObject2 = 28,
    kTagDefineSprite = 39,
    kTagSoundStreamHead2 = 45,
    kTagExportAssets = 56,
    kTagDoInitAction = 59,
    kTagPlaceObject3 = 70,
    kTagSymbolClass = 76,
    kTagDoAbc = 82,
    kTagDefineBinaryData = 87,
    kTagStartSound2 = 89,
};

enum TestSoundFormat : uint8_t {
    kFormatRaw = 0,
    kFormatAdpcm = 1,
    kFormatMp3 = 2,
    kFormatRawLE = 3,
    kFormatNelly16k = 4,
    kFormatNelly8k = 5,
    kFormatNelly = 6,
    kFormatALaw = 7,
    kFormatMuLaw = 8,
    kFormatSpeex = 11,
};
enum SoundRate : uint8_t { kRate5k = 0, kRate11k = 1, kRate22k = 2, kRate44k = 3 };

// One tag: the short header form for bodies under 63 bytes unless longForm.
Bytes EncodeTag(uint16_t code, const Bytes& body, bool longForm = false);

// The sound flags byte: format 4 bits, rate 2, size 1, type 1.
uint8_t SoundFlags(uint8_t format, uint8_t rateIndex, bool is16Bit, bool isStereo);

// Tag bodies.
Bytes DefineSoundBody(uint16_t soundId, uint8_t flags, uint32_t sampleCount, const Bytes& soundData);
// For MP3 (format 2) the caller puts SeekSamples in soundData, or uses this:
Bytes DefineMp3SoundBody(uint16_t soundId, uint8_t flags, uint32_t sampleCount, int16_t seekSamples,
                         const Bytes& frames);
Bytes SoundStreamHeadBody(uint8_t streamFlags, uint16_t blockSampleCount, bool withLatencySeek = false,
                          int16_t latencySeek = 0);
Bytes Mp3StreamBlockBody(uint16_t sampleCount, int16_t seekSamples, const Bytes& frames);
// ExportAssets and SymbolClass bodies: a count, then each id and its name.
Bytes NamesBody(const std::vector<std::pair<uint16_t, std::string>>& names);
// DefineBinaryData: the character id, 4 reserved bytes (zero), then the data
// (a whole movie file, for a movie inside a movie).
Bytes DefineBinaryDataBody(uint16_t characterId, const Bytes& data);

// A whole DefineSound tag of samples as they stand, by default 8-bit mono
// PCM at 11 kHz (a byte a sample frame).
Bytes EventSoundTag(uint16_t id, const Bytes& samples, uint8_t flags = SoundFlags(kFormatRaw, kRate11k, false, false));
// A whole DefineBinaryData tag.
Bytes BinaryDataTag(uint16_t id, const Bytes& data);
// DefineSprite with the given already-encoded tags (the End tag is not added).
Bytes DefineSpriteBody(uint16_t spriteId, uint16_t frameCount, const Bytes& encodedTags);

// A SOUNDINFO: how StartSound, StartSound2 and DefineButtonSound start a
// sound. Fields not given are left out of the bytes (their flags clear).
struct TestSoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    std::optional<uint32_t> inPoint;
    std::optional<uint32_t> outPoint;
    std::optional<uint16_t> loopCount;
    struct Point {
        uint32_t position44;
        uint16_t left;
        uint16_t right;
    };
    std::vector<Point> envelope;  // the HasEnvelope flag is set when there are points
};
Bytes SoundInfoBytes(const TestSoundInfo& info);
Bytes StartSoundBody(uint16_t soundId, const TestSoundInfo& info = {});
Bytes StartSound2Body(const std::string& className, const TestSoundInfo& info = {});
// DefineButtonSound: a sound id for each of the four state changes (0: none).
Bytes DefineButtonSoundBody(uint16_t buttonId, const std::array<uint16_t, 4>& soundIds);
// PlaceObject2: a new character at depth, or (move) the one there changed,
// replaced when characterId is given.
Bytes PlaceObject2Body(uint16_t depth, std::optional<uint16_t> characterId, bool move = false);
Bytes RemoveObject2Body(uint16_t depth);
// DoAction with a single ActionEnd: a script that does nothing.
Bytes DoActionBody();

// How a movie file stores its body: as is (FWS), deflated (CWS) or
// LZMA-compressed (ZWS).
enum class Compression { None, Zlib, Lzma };

// Builds a whole movie: header, RECT, frame rate, frame count and tags.
class SwfWriter {
public:
    SwfWriter& Version(uint8_t v) { version_ = v; return *this; }
    // Nbits is chosen to fit unless given.
    SwfWriter& Rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax, std::optional<int> nbits = {});
    SwfWriter& FrameRate(uint8_t fraction, uint8_t integer) { rateFraction_ = fraction; rateInteger_ = integer; return *this; }
    SwfWriter& FrameCount(uint16_t n) { frameCount_ = n; return *this; }
    SwfWriter& Tag(uint16_t code, const Bytes& body, bool longForm = false);
    SwfWriter& Raw(const Bytes& encoded);  // already-encoded tag bytes (or junk)
    SwfWriter& End() { return Tag(kTagEnd, {}); }

    // The uncompressed image (FWS), FileLength = its size unless overridden.
    Bytes Image(std::optional<uint32_t> fileLength = {}) const;
    // The file: FWS as the image, or CWS with the body deflated by zlib.
    Bytes Build(bool compressed = false, std::optional<uint32_t> fileLength = {}) const;
    // The file in any of the three forms. ZWS: the header, the length of the
    // LZMA data (32 bits), its 5 property bytes, then the raw LZMA data.
    Bytes Build(Compression compression, std::optional<uint32_t> fileLength = {}) const;
    void WriteTo(const std::string& path, bool compressed = false) const;
    void WriteTo(const std::string& path, Compression compression) const;

private:
    uint8_t version_ = 6;
    int32_t rect_[4] = {0, 11000, 0, 8000};
    std::optional<int> nbits_;
    uint8_t rateFraction_ = 0;
    uint8_t rateInteger_ = 12;
    uint16_t frameCount_ = 1;
    Bytes tags_;
};

// Deflates bytes as a zlib stream (RFC 1950).
Bytes ZlibCompress(const Bytes& in);

// A zlib stream of start followed by mebibytes MiB of zero bytes, made in an
// instant however large: after a full flush each MiB of zeros deflates on
// its own to the same bytes, which are repeated.
Bytes ZlibCompressWithZeros(const Bytes& start, uint32_t mebibytes);

// Compresses bytes with LZMA (the LZMA1 of the .lzma format, with an end
// marker): the 5 property bytes, then the raw data.
Bytes LzmaCompress(const Bytes& in);

}  // namespace testsupport
