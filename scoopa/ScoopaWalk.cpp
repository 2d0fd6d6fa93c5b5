#include "scoopa/ScoopaWalk.h"

#include <algorithm>
#include <vector>

namespace scoopa {

namespace {

enum TagCode : uint16_t {
    kTagEnd = 0,
    kTagDefineSound = 14,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagSoundStreamHead2 = 45,
};

constexpr size_t kRectOffset = 8;         // the frame rectangle follows the 8-byte file header
constexpr size_t kRateAndCountBytes = 4;  // frame rate and frame count after the rectangle
constexpr size_t kStreamBlockSkip = 4;    // SampleCount and SeekSamples of an MP3 block
constexpr uint32_t kLongLength = 63;      // short length that announces a 32-bit length

constexpr char kWav[] = ".WAV";
constexpr char kMp3[] = ".MP3";

uint16_t U16At(std::span<const uint8_t> data, size_t at) {
    return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

uint32_t U32At(std::span<const uint8_t> data, size_t at) {
    return U16At(data, at) | (static_cast<uint32_t>(U16At(data, at + 2)) << 16);
}

// The extension a sound flags byte asks for: raw and ADPCM sounds are ".WAV",
// MP3 sounds ".MP3"; other formats keep the extension used so far.
const char* ExtensionFor(uint8_t soundFlags, const char* current) {
    switch (soundFlags >> 4) {
        case 0:
        case 1:
            return kWav;
        case 2:
            return kMp3;
        default:
            return current;
    }
}

// Offset of the first tag: after the rectangle (5 + 4 * Nbits bits, whole
// bytes), the frame rate and the frame count; the end of the image when the
// header does not fit in it.
size_t FirstTagOffset(std::span<const uint8_t> image) {
    if (image.size() <= kRectOffset) return image.size();
    size_t nbits = image[kRectOffset] >> 3;
    size_t rectBytes = (5 + 4 * nbits + 7) / 8;
    return std::min(image.size(), kRectOffset + rectBytes + kRateAndCountBytes);
}

struct TagHeader {
    uint16_t code = 0;
    size_t bodyStart = 0;
    size_t length = 0;
};

// Reads the tag header at pos; false when the header or the body it announces
// runs past the end of the image.
bool ReadTagHeader(std::span<const uint8_t> image, size_t pos, TagHeader& tag) {
    if (image.size() - pos < 2) return false;
    uint16_t word = U16At(image, pos);
    tag.code = static_cast<uint16_t>(word >> 6);
    tag.length = word & 0x3F;
    tag.bodyStart = pos + 2;
    if (tag.length == kLongLength) {
        if (image.size() - tag.bodyStart < 4) return false;
        tag.length = U32At(image, tag.bodyStart);
        tag.bodyStart += 4;
    }
    return tag.length <= image.size() - tag.bodyStart;
}

// The state of one movie's walk.
class MovieWalk {
public:
    MovieWalk(const std::string& baseName, const SoundFileSink& sink) : baseName_(baseName), sink_(sink) {}

    bool Run(std::span<const uint8_t> image) {
        size_t pos = FirstTagOffset(image);
        TagHeader tag;
        while (ReadTagHeader(image, pos, tag) && tag.code != kTagEnd) {
            std::span<const uint8_t> body = image.subspan(tag.bodyStart, tag.length);
            bool goOn = true;
            switch (tag.code) {
                case kTagDefineSound:
                    goOn = OnDefineSound(body);
                    break;
                case kTagSoundStreamHead:
                case kTagSoundStreamHead2:
                    goOn = OnSoundStreamHead(body);
                    break;
                case kTagSoundStreamBlock:
                    OnSoundStreamBlock(body);
                    break;
                default:
                    break;  // sprites and every other tag are passed over whole
            }
            if (!goOn) return false;
            pos = tag.bodyStart + tag.length;
        }
        // The End tag, a damaged tag or the end of the data: a stream still
        // open keeps its current number.
        return WritePendingStream();
    }

private:
    bool OnDefineSound(std::span<const uint8_t> body) {
        if (body.size() < 3) return true;  // no sound flags: nothing to store
        uint16_t soundId = U16At(body, 0);
        eventExtension_ = ExtensionFor(body[2], eventExtension_);
        return sink_(baseName_ + "_SOUND" + std::to_string(soundId) + eventExtension_, body.subspan(2));
    }

    bool OnSoundStreamHead(std::span<const uint8_t> body) {
        if (!streamData_.empty()) {
            if (!WritePendingStream()) return false;
            ++streamNumber_;
        }
        streamData_.clear();
        if (body.size() >= 2) streamExtension_ = ExtensionFor(body[1], streamExtension_);
        return true;
    }

    void OnSoundStreamBlock(std::span<const uint8_t> body) {
        if (body.size() <= kStreamBlockSkip) return;
        std::span<const uint8_t> data = body.subspan(kStreamBlockSkip);
        streamData_.insert(streamData_.end(), data.begin(), data.end());
    }

    // A stream whose data stayed empty is not written and uses up no number.
    bool WritePendingStream() {
        if (streamData_.empty()) return true;
        return sink_(baseName_ + "_StreamSound" + std::to_string(streamNumber_) + streamExtension_, streamData_);
    }

    const std::string& baseName_;
    const SoundFileSink& sink_;
    const char* eventExtension_ = kWav;
    const char* streamExtension_ = kWav;
    // Wider than a movie could need, so that stream files are never renumbered
    // over earlier ones.
    uint32_t streamNumber_ = 1;
    std::vector<uint8_t> streamData_;
};

}  // namespace

bool IsUncompressedMovie(std::span<const uint8_t> image) {
    return image.size() >= 3 && image[0] == 'F' && image[1] == 'W' && image[2] == 'S';
}

std::string MovieBaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

bool ExtractMovieSounds(std::span<const uint8_t> image, const std::string& baseName, const SoundFileSink& sink) {
    return MovieWalk(baseName, sink).Run(image);
}

}  // namespace scoopa
