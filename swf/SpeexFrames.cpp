#include "swf/SpeexFrames.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Bits of a narrowband frame by its mode (0 to 8), its 5-bit header included.
constexpr size_t kNarrowbandBits[9] = {5, 43, 119, 160, 220, 300, 364, 492, 79};
// Bits of a wideband layer by its mode (0 to 4), its 4-bit header included;
// modes 5 to 7 do not exist.
constexpr size_t kWidebandBits[5] = {4, 36, 112, 192, 352};
constexpr size_t kWidebandModes = 5;

constexpr uint32_t kModeInbandUser = 13;
constexpr uint32_t kModeInband = 14;
constexpr uint32_t kModeTerminator = 15;
constexpr uint32_t kTerminatorCode = 0x0F;  // a narrowband header of mode 15
// A frame carries its wideband layer and at most one more (an ultra-wideband
// one); a decoder refuses a third.
constexpr int kMostExtraLayers = 2;

class BitCursor {
public:
    BitCursor(const uint8_t* bytes, size_t size) : bytes_(bytes), total_(size * 8) {}

    size_t Left() const { return at_ < total_ ? total_ - at_ : 0; }
    size_t At() const { return at_; }
    // The next n bits (n ≤ 32, all within the data), most significant first.
    uint32_t Peek(size_t n) const {
        uint32_t value = 0;
        for (size_t i = at_; i < at_ + n; ++i) value = (value << 1) | ((bytes_[i / 8] >> (7 - i % 8)) & 1u);
        return value;
    }
    uint32_t Take(size_t n) {
        const uint32_t value = Peek(n);
        at_ += n;
        return value;
    }
    // False when fewer than n bits are left; the cursor then stands at the end.
    bool Skip(size_t n) {
        if (n > Left()) {
            at_ = total_;
            return false;
        }
        at_ += n;
        return true;
    }
    void AlignToByte() { at_ = std::min((at_ + 7) / 8 * 8, total_); }
    void Seek(size_t at) { at_ = std::min(at, total_); }

private:
    const uint8_t* bytes_;
    size_t total_;
    size_t at_ = 0;
};

// Bits the in-band request of this code carries after it.
size_t InbandBits(uint32_t code) {
    if (code < 2) return 1;
    if (code < 8) return 4;
    if (code < 10) return 8;
    if (code < 12) return 16;
    if (code < 14) return 32;
    return 64;
}

// A wideband layer at the cursor (its first bit set): skipped. False when
// its mode does not exist or it is cut short.
bool SkipWidebandLayer(BitCursor& bits) {
    if (bits.Left() < 4) return false;
    const uint32_t mode = bits.Peek(4) & 7u;
    return mode < kWidebandModes && bits.Skip(kWidebandBits[mode]);
}

// Whether the bits up to the next byte could be how an encoder pads the end
// of a packet (a zero, then ones) rather than the start of a frame.
bool MayBePadding(const BitCursor& bits) {
    const size_t toByte = (8 - bits.At() % 8) % 8;
    return toByte >= 1 && toByte < 5 && bits.Peek(toByte) == (1u << (toByte - 1)) - 1;
}

}  // namespace

// Packets joined in one piece of data (an event sound) each start on a byte;
// the padding before such a start cannot always be told from a frame. The
// frames are read on as one packet, and should that run into damage, read
// again from the byte after the last place that could have been padding.
bool FindSpeexFrames(const uint8_t* bytes, size_t size, std::vector<SpeexFrameBits>& frames) {
    frames.clear();
    BitCursor bits(bytes, size);
    std::optional<std::pair<size_t, size_t>> padding;  // where, and the frames found before it
    auto readAgainAfterPadding = [&] {
        if (!padding) return false;
        frames.resize(padding->second);
        bits.Seek(padding->first);
        bits.AlignToByte();
        padding.reset();
        return true;
    };
    for (;;) {
        // Fewer bits than a frame header: the padding of the last byte.
        if (bits.Left() < 5) return true;
        if (MayBePadding(bits)) padding.emplace(bits.At(), frames.size());
        // Layers beyond the frame's first wideband one stand before the next frame.
        bool layersRead = true;
        for (int layers = 0; layersRead && bits.Left() >= 5 && bits.Peek(1) == 1; ++layers) {
            layersRead = layers < kMostExtraLayers && SkipWidebandLayer(bits);
        }
        if (!layersRead) {
            if (readAgainAfterPadding()) continue;
            return false;
        }
        if (bits.Left() < 5) return true;
        const uint32_t mode = bits.Peek(5) & 0x0Fu;
        if (mode == kModeTerminator) {
            // The packet ends here; an encoder fills its unused frames with
            // more terminators, then pads to the byte. Another packet may
            // follow on the next byte.
            while (bits.Left() >= 5 && bits.Peek(5) == kTerminatorCode) bits.Skip(5);
            bits.AlignToByte();
            padding.reset();
            continue;
        }
        bool whole = true;
        if (mode == kModeInband || mode == kModeInbandUser) {
            bits.Skip(5);
            whole = bits.Left() >= 4;
            if (whole) {
                const uint32_t code = bits.Take(4);
                whole = bits.Skip(mode == kModeInband ? InbandBits(code) : 5 + 8 * size_t{code});
            }
        } else if (mode <= 8) {
            SpeexFrameBits frame;
            frame.begin = bits.At();
            whole = bits.Skip(kNarrowbandBits[mode]) &&
                    (bits.Left() == 0 || bits.Peek(1) == 0 || SkipWidebandLayer(bits));
            frame.end = bits.At();
            if (whole) frames.push_back(frame);
        } else {
            whole = false;  // no such mode
        }
        if (!whole && !readAgainAfterPadding()) return false;
    }
}

void CopySpeexFrame(const uint8_t* bytes, const SpeexFrameBits& frame, std::vector<uint8_t>& packet) {
    const size_t count = frame.end - frame.begin;
    // At least one bit of closing: a zero, then ones.
    packet.assign(count / 8 + 1, 0);
    const size_t shift = frame.begin % 8;
    const uint8_t* from = bytes + frame.begin / 8;
    const size_t lastByte = (frame.end - 1) / 8;  // the last byte holding a bit of the frame
    for (size_t i = 0; i < packet.size() && frame.begin / 8 + i <= lastByte; ++i) {
        uint32_t value = static_cast<uint32_t>(from[i]) << shift;
        if (shift != 0 && frame.begin / 8 + i + 1 <= lastByte) value |= from[i + 1] >> (8 - shift);
        packet[i] = static_cast<uint8_t>(value);
    }
    // Bits past the frame: the closing pattern.
    const size_t total = packet.size() * 8;
    for (size_t bit = count; bit < total; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
        if (bit == count) {
            packet[bit / 8] &= static_cast<uint8_t>(~mask);
        } else {
            packet[bit / 8] |= mask;
        }
    }
}
