#pragma once

#include <vector>

#include "support/Bytes.h"

namespace testsupport {

// Encodes 16-bit PCM (interleaved for stereo) as SWF ADPCM data: the 2-bit
// code size, then packets of up to 4096 frames, each starting with every
// channel's 16-bit sample and 6-bit index, followed by one code per channel
// and frame. codeSize is 2 to 5. The last byte is padded with zero bits.
Bytes EncodeAdpcm(const std::vector<int16_t>& samples, int channels, int codeSize);

// The start of one packet and the codes that follow it, given explicitly.
struct AdpcmPacket {
    std::vector<int32_t> initialSamples;  // one per channel: signed 16-bit, or 0 to 255 for 8-bit data
    std::vector<uint32_t> initialIndexes; // one per channel, 6 bits
    std::vector<uint32_t> codes;          // interleaved by channel, codeSize bits each
};

// Writes packets exactly as given (no check that a packet holds 4095 frames):
// the code size field, then each packet's starts and codes. is16Bit selects
// 16-bit or 8-bit initial samples.
Bytes RawAdpcm(int codeSize, const std::vector<AdpcmPacket>& packets, bool is16Bit = true);

}  // namespace testsupport
