// Decoder of the SWF ADPCM scheme: an IMA-style adaptive delta code of 2 to 5
// bits per sample, restarted from a stored sample and index every 4096 frames.

#include <algorithm>
#include <cstring>

#include "swf/AdpcmDecoder.h"

namespace {

constexpr int16_t kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index adjustments by code size, indexed by the code without its sign bit.
constexpr int8_t kAdjust2[2] = {-1, 2};
constexpr int8_t kAdjust3[4] = {-1, -1, 2, 4};
constexpr int8_t kAdjust4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int8_t kAdjust5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};

constexpr uint32_t kPacketFrames = kAdpcmPacketFrames;

// A local copy of the bit reader, kept in registers for the decode and
// handed back at the end. It has the same rules: bits past the end read as
// zero and mark an overrun, and no byte at or past the end is touched.
class CodeReader {
public:
    explicit CodeReader(const CSwfBitReader& bits)
        : data_(bits.Bytes().data),
          pos_(bits.Cursor().pos),
          end_(bits.Bytes().size),
          acc_(bits.Cursor().bitBuffer),
          count_(bits.Cursor().bitsLeft),
          overrun_(bits.Cursor().overrun) {}

    // The next n bits (1 to 22), most significant first.
    uint32_t Get(uint32_t n) {
        if (count_ < n && !Fill()) Refill(n);
        count_ -= n;
        return static_cast<uint32_t>(acc_ >> count_) & ((1u << n) - 1);
    }

    int32_t GetSigned16() { return static_cast<int16_t>(static_cast<uint16_t>(Get(16))); }

    // At least 56 bits pending, taken a word at a time; false when fewer
    // than eight bytes are left before readEnd (then Get takes them).
    bool Fill() {
        if (count_ >= 56) return true;
        if (end_ < 8 || pos_ > end_ - 8) return false;
        uint64_t word;
        std::memcpy(&word, data_ + pos_, sizeof word);
        word = __builtin_bswap64(word);
        const uint32_t bytes = (63 - count_) / 8;
        acc_ = (acc_ << (bytes * 8)) | (word >> (64 - bytes * 8));
        pos_ += bytes;
        count_ += bytes * 8;
        return true;
    }

    // The pending bits, for a caller that takes several fields at once and
    // then Skips them.
    uint64_t Pending() const { return acc_; }
    uint32_t PendingCount() const { return count_; }
    void Skip(uint32_t n) { count_ -= n; }

    // Where the bit reader goes on from: whole unread bytes go back to its
    // position, the rest stays pending as in GetBits.
    BitCursor Cursor() const {
        const uint32_t pending = count_ % 8;
        BitCursor cursor;
        cursor.pos = pos_ - count_ / 8;
        cursor.bitsLeft = pending;
        cursor.bitBuffer = static_cast<uint32_t>(acc_ >> (count_ - pending)) & ((1u << pending) - 1);
        cursor.overrun = overrun_;
        return cursor;
    }

private:
    // The last bytes before readEnd, one at a time.
    void Refill(uint32_t n) {
        while (count_ <= 56 && pos_ < end_) {
            acc_ = (acc_ << 8) | data_[pos_++];
            count_ += 8;
        }
        if (count_ < n) {
            // The data ends inside this field: the rest reads as zero bits.
            acc_ <<= n - count_;
            count_ = n;
            overrun_ = true;
        }
    }

    const uint8_t* data_;
    size_t pos_;
    size_t end_;
    uint64_t acc_;    // pending bits are the low count_ bits
    uint32_t count_;
    bool overrun_;
};

template <bool Is16Bit>
inline void Put(uint8_t*& out, int32_t sample) {
    if constexpr (Is16Bit) {
        out[0] = static_cast<uint8_t>(sample);
        out[1] = static_cast<uint8_t>(sample >> 8);
        out += 2;
    } else {
        *out++ = static_cast<uint8_t>(sample);
    }
}

// Everything one code does at one step index, looked up at once: the signed
// difference to add (the step for the top magnitude bit, half of it for the
// next, and so on, plus what is left of the step after the last bit: the
// usual half-step rounding) and the row of the clamped index to go on from.
// Holding the row itself rather than its index keeps the chain from one code
// to the next down to a single load, which is what bounds the decoder.
template <int CodeSize>
struct StepTable {
    struct Entry {
        int32_t diff;
        const Entry* next;
    };
    static constexpr uint32_t kCodes = 1u << CodeSize;
    Entry rows[89][kCodes] = {};

    constexpr explicit StepTable(const int8_t* adjust) {
        constexpr uint32_t kSignBit = kCodes >> 1;
        for (int index = 0; index < 89; ++index) {
            for (uint32_t code = 0; code < kCodes; ++code) {
                const uint32_t magnitude = code & (kSignBit - 1);
                int32_t step = kStepSizes[index];
                int32_t diff = 0;
                for (uint32_t mask = kSignBit >> 1; mask != 0; mask >>= 1) {
                    if (magnitude & mask) diff += step;
                    step >>= 1;
                }
                diff += step;
                int next = index + adjust[magnitude];
                next = next < 0 ? 0 : next > 88 ? 88 : next;
                rows[index][code] = {(code & kSignBit) ? -diff : diff, rows[next]};
            }
        }
    }
};

template <int CodeSize>
constexpr StepTable<CodeSize> kSteps{CodeSize == 2   ? kAdjust2
                                 : CodeSize == 3 ? kAdjust3
                                 : CodeSize == 4 ? kAdjust4
                                                 : kAdjust5};

template <bool Is16Bit>
inline int32_t Clamp(int32_t sample) {
    constexpr int32_t kLow = Is16Bit ? -32768 : 0;
    constexpr int32_t kHigh = Is16Bit ? 32767 : 255;
    return sample < kLow ? kLow : sample > kHigh ? kHigh : sample;
}

// Decodes packets of up to 4096 frames: each starts with every channel's
// first sample stored whole and the index to go on from; the codes of a
// frame follow one another, left before right.
template <int CodeSize, int Channels, bool Is16Bit>
void DecodeFrames(CodeReader& bits, uint32_t sampleFrames, uint8_t* out) {
    using Entry = typename StepTable<CodeSize>::Entry;
    constexpr uint32_t kFrameBits = CodeSize * Channels;
    constexpr uint32_t kFramesPerFill = 56 / kFrameBits;
    constexpr uint32_t kCodeMask = (1u << CodeSize) - 1;
    int32_t sample[Channels];
    const Entry* row[Channels];

    // One frame from codes whose last kFrameBits bits are the frame's.
    const auto decodeFrame = [&](uint32_t codes) {
        for (int ch = 0; ch < Channels; ++ch) {
            const Entry& entry = row[ch][(codes >> (CodeSize * (Channels - 1 - ch))) & kCodeMask];
            sample[ch] = Clamp<Is16Bit>(sample[ch] + entry.diff);
            row[ch] = entry.next;
            Put<Is16Bit>(out, sample[ch]);
        }
    };

    for (uint32_t done = 0; done < sampleFrames;) {
        const uint32_t frames = std::min(sampleFrames - done, kPacketFrames);
        for (int ch = 0; ch < Channels; ++ch) {
            sample[ch] = Is16Bit ? bits.GetSigned16() : static_cast<int32_t>(bits.Get(8));
            row[ch] = kSteps<CodeSize>.rows[bits.Get(6)];
            Put<Is16Bit>(out, sample[ch]);
        }
        uint32_t frame = 1;
        // The codes of several frames from one fill of the reader.
        while (frames - frame >= kFramesPerFill && bits.Fill()) {
            const uint64_t pending = bits.Pending();
            const uint32_t count = bits.PendingCount();
#pragma GCC unroll 28
            for (uint32_t i = 1; i <= kFramesPerFill; ++i)
                decodeFrame(static_cast<uint32_t>(pending >> (count - i * kFrameBits)));
            bits.Skip(kFramesPerFill * kFrameBits);
            frame += kFramesPerFill;
        }
        for (; frame < frames; ++frame) decodeFrame(bits.Get(kFrameBits));
        done += frames;
    }
}

template <int CodeSize>
void DecodeWithCodeSize(CodeReader& bits, uint32_t sampleFrames, bool isStereo, bool is16Bit, uint8_t* out) {
    if (isStereo) {
        if (is16Bit) DecodeFrames<CodeSize, 2, true>(bits, sampleFrames, out);
        else DecodeFrames<CodeSize, 2, false>(bits, sampleFrames, out);
    } else {
        if (is16Bit) DecodeFrames<CodeSize, 1, true>(bits, sampleFrames, out);
        else DecodeFrames<CodeSize, 1, false>(bits, sampleFrames, out);
    }
}

}  // namespace

void DecodeAdpcm(CSwfBitReader& bits, uint32_t sampleFrames, bool isStereo, bool is16Bit, uint8_t* buffer) {
    if (sampleFrames == 0 || !buffer) return;
    DecodeAdpcmPackets(bits, ReadAdpcmCodeSize(bits), sampleFrames, isStereo, is16Bit, buffer);
}

uint32_t ReadAdpcmCodeSize(CSwfBitReader& bits) { return bits.GetBits(2) + 2; }

void DecodeAdpcmPackets(CSwfBitReader& bits, uint32_t codeSize, uint32_t sampleFrames, bool isStereo, bool is16Bit,
                        uint8_t* buffer) {
    if (sampleFrames == 0 || !buffer) return;
    CodeReader codes(bits);
    switch (codeSize) {
        case 2: DecodeWithCodeSize<2>(codes, sampleFrames, isStereo, is16Bit, buffer); break;
        case 3: DecodeWithCodeSize<3>(codes, sampleFrames, isStereo, is16Bit, buffer); break;
        case 4: DecodeWithCodeSize<4>(codes, sampleFrames, isStereo, is16Bit, buffer); break;
        default: DecodeWithCodeSize<5>(codes, sampleFrames, isStereo, is16Bit, buffer); break;
    }
    bits.MoveTo(codes.Cursor());
}

uint64_t AdpcmFramesHeld(ByteSpan data, uint32_t channels, bool is16Bit) {
    if (data.empty()) return 0;
    const uint64_t codeSize = (data[0] >> 6) + 2u;
    const uint64_t available = static_cast<uint64_t>(data.size) * 8 - 2;
    const uint64_t startBits = channels * (is16Bit ? 16u + 6u : 8u + 6u);
    const uint64_t codeBits = channels * codeSize;
    const uint64_t packetBits = startBits + (kAdpcmPacketFrames - 1) * codeBits;
    const uint64_t packets = available / packetBits;
    const uint64_t rest = available % packetBits;
    uint64_t frames = packets * kAdpcmPacketFrames;
    if (rest >= startBits) frames += 1 + (rest - startBits) / codeBits;
    return frames;
}
