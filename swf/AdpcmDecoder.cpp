// Decoder of the SWF ADPCM scheme: an IMA-style adaptive delta code of 2 to 5
// bits per sample, restarted from a stored sample and index every 4096 frames.

#include "swf/SwfFile.h"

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

constexpr uint32_t kPacketFrames = 4096;

// A local copy of the movie's bit reader, kept in registers for the decode
// and handed back at the end. It has the same rules: bits past readEnd read
// as zero and mark an overrun, and no byte at or past readEnd is touched.
class CodeReader {
public:
    explicit CodeReader(const CSwfFile& swf)
        : data_(swf.data.get()), pos_(swf.pos), end_(swf.readEnd), acc_(swf.bitBuffer), count_(swf.bitsLeft) {}

    // The next n bits (1 to 22), most significant first.
    uint32_t Get(uint32_t n) {
        if (count_ < n) Refill(n);
        count_ -= n;
        return static_cast<uint32_t>(acc_ >> count_) & ((1u << n) - 1);
    }

    int32_t GetSigned16() { return static_cast<int16_t>(static_cast<uint16_t>(Get(16))); }

    // Returns the unread bits to the movie's reader: whole unread bytes go
    // back to pos, the rest stays pending as in GetBits.
    void Store(CSwfFile& swf) const {
        const uint32_t pending = count_ % 8;
        swf.pos = pos_ - count_ / 8;
        swf.bitsLeft = pending;
        swf.bitBuffer = static_cast<uint32_t>(acc_ >> (count_ - pending)) & ((1u << pending) - 1);
        if (overrun_) swf.overrun = true;
    }

private:
    void Refill(uint32_t n) {
        if (end_ >= 8 && pos_ <= end_ - 8) {
            // Take as many whole bytes as fit above the pending bits.
            uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = (word << 8) | data_[pos_ + i];
            const uint32_t bytes = (63 - count_) / 8;
            acc_ = (acc_ << (bytes * 8)) | (word >> (64 - bytes * 8));
            pos_ += bytes;
            count_ += bytes * 8;
            return;
        }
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
    uint32_t pos_;
    uint32_t end_;
    uint64_t acc_;    // pending bits are the low count_ bits
    uint32_t count_;
    bool overrun_ = false;
};

struct Channel {
    int32_t sample = 0;
    int32_t index = 0;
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

// The difference each code magnitude stands for at each step index: the step
// for the top magnitude bit, half of it for the next, and so on, plus what is
// left of the step after the last bit (the usual half-step rounding).
template <int CodeSize>
struct DiffTable {
    static constexpr uint32_t kMagnitudes = 1u << (CodeSize - 1);
    int32_t diff[89][kMagnitudes] = {};

    constexpr DiffTable() {
        for (int index = 0; index < 89; ++index) {
            for (uint32_t magnitude = 0; magnitude < kMagnitudes; ++magnitude) {
                int32_t step = kStepSizes[index];
                int32_t sum = 0;
                for (uint32_t mask = kMagnitudes >> 1; mask != 0; mask >>= 1) {
                    if (magnitude & mask) sum += step;
                    step >>= 1;
                }
                diff[index][magnitude] = sum + step;
            }
        }
    }
};

template <int CodeSize>
constexpr DiffTable<CodeSize> kDiffs{};

// Everything one code does at one step index, looked up at once: the signed
// difference to add and the clamped index to go on from.
template <int CodeSize>
struct StepTable {
    struct Entry {
        int32_t diff;
        int32_t next;
    };
    static constexpr uint32_t kCodes = 1u << CodeSize;
    Entry entry[89][kCodes] = {};

    constexpr explicit StepTable(const int8_t* adjust) {
        constexpr uint32_t kSignBit = kCodes >> 1;
        for (int index = 0; index < 89; ++index) {
            for (uint32_t code = 0; code < kCodes; ++code) {
                const uint32_t magnitude = code & (kSignBit - 1);
                const int32_t diff = kDiffs<CodeSize>.diff[index][magnitude];
                int32_t next = index + adjust[magnitude];
                next = next < 0 ? 0 : next > 88 ? 88 : next;
                entry[index][code] = {(code & kSignBit) ? -diff : diff, next};
            }
        }
    }
};

template <int CodeSize>
constexpr const int8_t* kAdjustments = CodeSize == 2 ? kAdjust2 : CodeSize == 3 ? kAdjust3 : CodeSize == 4 ? kAdjust4 : kAdjust5;

template <int CodeSize>
constexpr StepTable<CodeSize> kSteps{kAdjustments<CodeSize>};

template <int CodeSize, bool Is16Bit>
inline void DecodeCode(Channel& ch, uint32_t code) {
    const auto& entry = kSteps<CodeSize>.entry[ch.index][code];
    ch.sample += entry.diff;
    ch.index = entry.next;
    constexpr int32_t kLow = Is16Bit ? -32768 : 0;
    constexpr int32_t kHigh = Is16Bit ? 32767 : 255;
    if (ch.sample < kLow) ch.sample = kLow;
    if (ch.sample > kHigh) ch.sample = kHigh;
}

template <int CodeSize, int Channels, bool Is16Bit>
void DecodeFrames(CodeReader& bits, uint32_t sampleFrames, uint8_t* out) {
    Channel channels[Channels];
    for (uint32_t done = 0; done < sampleFrames;) {
        const uint32_t remaining = sampleFrames - done;
        const uint32_t frames = remaining < kPacketFrames ? remaining : kPacketFrames;
        // The packet's first frame is stored whole, with the index to go on from.
        for (Channel& ch : channels) {
            ch.sample = Is16Bit ? bits.GetSigned16() : static_cast<int32_t>(bits.Get(8));
            ch.index = static_cast<int32_t>(bits.Get(6));
            Put<Is16Bit>(out, ch.sample);
        }
        for (uint32_t frame = 1; frame < frames; ++frame) {
            if constexpr (Channels == 2) {
                // Left and right codes stand side by side: one read takes both.
                const uint32_t both = bits.Get(2 * CodeSize);
                DecodeCode<CodeSize, Is16Bit>(channels[0], both >> CodeSize);
                DecodeCode<CodeSize, Is16Bit>(channels[1], both & ((1u << CodeSize) - 1));
                Put<Is16Bit>(out, channels[0].sample);
                Put<Is16Bit>(out, channels[1].sample);
            } else {
                DecodeCode<CodeSize, Is16Bit>(channels[0], bits.Get(CodeSize));
                Put<Is16Bit>(out, channels[0].sample);
            }
        }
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

void CSwfFile::DecodeAdpcm(uint32_t sampleFrames, bool isStereo, bool is16Bit, uint8_t* buffer) {
    if (sampleFrames == 0 || !buffer) return;
    DecodeAdpcmPackets(ReadAdpcmCodeSize(), sampleFrames, isStereo, is16Bit, buffer);
}

uint32_t CSwfFile::ReadAdpcmCodeSize() { return GetBits(2) + 2; }

void CSwfFile::DecodeAdpcmPackets(uint32_t codeSize, uint32_t sampleFrames, bool isStereo, bool is16Bit,
                                  uint8_t* buffer) {
    if (sampleFrames == 0 || !buffer) return;
    CodeReader bits(*this);
    switch (codeSize) {
        case 2: DecodeWithCodeSize<2>(bits, sampleFrames, isStereo, is16Bit, buffer); break;
        case 3: DecodeWithCodeSize<3>(bits, sampleFrames, isStereo, is16Bit, buffer); break;
        case 4: DecodeWithCodeSize<4>(bits, sampleFrames, isStereo, is16Bit, buffer); break;
        default: DecodeWithCodeSize<5>(bits, sampleFrames, isStereo, is16Bit, buffer); break;
    }
    bits.Store(*this);
}
