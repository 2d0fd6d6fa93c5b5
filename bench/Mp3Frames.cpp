/*
 * Finds the frames of an MP3 stream held in memory by hopping from header to header: the length of
 * a leading ID3v2 tag gives the first offset, and each header's computed size gives the next. The
 * records hold offsets into the caller's bytes, so no audio is copied.
 */
#include "Mp3Frames.h"

namespace bench {

namespace {

// Bit rates in kbit/s by index, for MPEG 1 and for MPEG 2/2.5, Layer III.
const uint32_t kRatesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const uint32_t kRatesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
const uint32_t kSampleRatesV1[3] = {44100, 48000, 32000};

// Reads the 4-byte header at `at`; false when it is not a Layer III header.
bool ParseHeader(const std::vector<uint8_t>& b, size_t at, Mp3Frame& frame) {
    if (at + 4 > b.size()) return false;
    if (b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0) return false;
    const uint32_t version = (b[at + 1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const uint32_t layer = (b[at + 1] >> 1) & 3;    // 1: Layer III
    const uint32_t rateIndex = b[at + 2] >> 4;
    const uint32_t srIndex = (b[at + 2] >> 2) & 3;
    const uint32_t padding = (b[at + 2] >> 1) & 1;
    // Version 1 and rate index 3 are reserved; the index check also keeps the lookup below inside
    // its three-entry table.
    if (version == 1 || layer != 1 || srIndex == 3) return false;
    const bool mpeg1 = version == 3;
    const uint32_t kbps = mpeg1 ? kRatesV1[rateIndex] : kRatesV2[rateIndex];
    // Index 0 (free format) and index 15 (invalid) give no size to hop by.
    if (kbps == 0) return false;
    uint32_t sampleRate = kSampleRatesV1[srIndex];
    if (version == 2) sampleRate /= 2;
    if (version == 0) sampleRate /= 4;
    frame.offset = at;
    frame.samples = mpeg1 ? 1152 : 576;
    frame.sampleRate = sampleRate;
    // 128 kbit/s at 44100 Hz gives 417 after the integer division, 418 with padding.
    frame.size = (mpeg1 ? 144 : 72) * kbps * 1000 / sampleRate + padding;
    return true;
}

size_t SkipId3v2(const std::vector<uint8_t>& b) {
    if (b.size() < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3') return 0;
    // Seven bits count in each byte, so 0, 0, 2, 1 means 257.
    const size_t size = (size_t(b[6] & 0x7F) << 21) | (size_t(b[7] & 0x7F) << 14) | (size_t(b[8] & 0x7F) << 7) |
                        size_t(b[9] & 0x7F);
    return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

}  // namespace

std::vector<Mp3Frame> SplitMp3Frames(const std::vector<uint8_t>& bytes) {
    std::vector<Mp3Frame> frames;
    size_t at = SkipId3v2(bytes);
    Mp3Frame frame;
    // A last frame cut short by the end of the data is left out.
    while (ParseHeader(bytes, at, frame) && at + frame.size <= bytes.size()) {
        frames.push_back(frame);
        at += frame.size;
    }
    return frames;
}

}  // namespace bench
