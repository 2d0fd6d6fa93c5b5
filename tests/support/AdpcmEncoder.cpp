/*
 * Turns PCM samples into packed ADPCM bits for test movies, or packs codes that a test spells out
 * itself. The encoding path keeps one predictor per channel and moves it exactly as a decoder
 * would, so that rounding errors do not build up between the two. Both paths reject bad arguments
 * by throwing, then write the code size, the packets and the final padding through a BitWriter.
 */
#include "support/AdpcmEncoder.h"

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

// Step sizes by index, 0 to 88. Larger steps follow fast changes, smaller ones keep quiet passages
// exact.
constexpr int kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index changes, by code size less 2 and then by the code without its sign bit. Small codes shrink
// the step, large ones make it grow.
const std::vector<int> kAdjust[4] = {
    {-1, 2},
    {-1, -1, 2, 4},
    {-1, -1, -1, -1, 2, 4, 6, 8},
    {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16},
};

constexpr size_t kPacketFrames = 4096;

void CheckCodeSize(int codeSize) {
    if (codeSize < 2 || codeSize > 5) throw std::invalid_argument("ADPCM code size must be 2 to 5");
}

struct ChannelState {
    int sample = 0;
    int index = 0;

    // Picks the code whose reconstruction comes nearest below the target's
    // magnitude (IMA quantisation), and moves on as a decoder would.
    uint32_t Encode(int target, int codeSize) {
        const uint32_t signBit = 1u << (codeSize - 1);
        int step = kSteps[index];
        int delta = target - sample;
        uint32_t code = 0;
        if (delta < 0) {
            code = signBit;
            delta = -delta;
        }
        int diff = 0;
        // With step 7, delta 10 and 4-bit codes, mask 4 takes 7 and mask 2 takes the remaining 3,
        // which gives code 6 and diff 10. The index then rises by 6.
        for (uint32_t mask = signBit >> 1; mask != 0; mask >>= 1) {
            if (delta >= step) {
                code |= mask;
                delta -= step;
                diff += step;
            }
            step >>= 1;
        }
        // What is left of the step is added even for a code of zero, because the decoder adds it
        // too.
        diff += step;
        sample += (code & signBit) ? -diff : diff;
        sample = std::clamp(sample, -32768, 32767);
        index = std::clamp(index + kAdjust[codeSize - 2][code & ~signBit], 0, 88);
        return code;
    }
};

}  // namespace

Bytes EncodeAdpcm(const std::vector<int16_t>& samples, int channels, int codeSize) {
    CheckCodeSize(codeSize);
    // The range is tested first, so the modulo never divides by zero. An empty input passes and
    // gives just the code size in one byte.
    if (channels < 1 || channels > 2 || samples.size() % channels != 0) {
        throw std::invalid_argument("ADPCM input must be whole mono or stereo frames");
    }
    const size_t frames = samples.size() / channels;
    BitWriter bits;
    bits.Put(static_cast<uint32_t>(codeSize - 2), 2);
    ChannelState state[2];
    for (size_t frame = 0; frame < frames; ++frame) {
        for (int c = 0; c < channels; ++c) {
            const int target = samples[frame * channels + c];
            if (frame % kPacketFrames == 0) {
                // The index goes on from the previous packet; it has 6 bits.
                state[c].sample = target;
                // The limited index is stored as well as written, so the next code uses the step
                // the decoder will use.
                state[c].index = std::min(state[c].index, 63);
                bits.PutSigned(target, 16);
                bits.Put(static_cast<uint32_t>(state[c].index), 6);
            } else {
                bits.Put(state[c].Encode(target, codeSize), codeSize);
            }
        }
    }
    bits.Align();
    return bits.Data();
}

Bytes RawAdpcm(int codeSize, const std::vector<AdpcmPacket>& packets, bool is16Bit) {
    CheckCodeSize(codeSize);
    BitWriter bits;
    bits.Put(static_cast<uint32_t>(codeSize - 2), 2);
    for (const AdpcmPacket& packet : packets) {
        if (packet.initialSamples.size() != packet.initialIndexes.size()) {
            throw std::invalid_argument("one initial sample and index per channel");
        }
        for (size_t c = 0; c < packet.initialSamples.size(); ++c) {
            bits.PutSigned(packet.initialSamples[c], is16Bit ? 16 : 8);
            bits.Put(packet.initialIndexes[c], 6);
        }
        // Only the low codeSize bits of each code are written, and higher ones are dropped.
        for (uint32_t code : packet.codes) bits.Put(code, codeSize);
    }
    bits.Align();
    return bits.Data();
}

}  // namespace testsupport
