#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// One MPEG audio frame found in a byte stream.
struct Mp3Frame {
    size_t offset = 0;
    size_t size = 0;
    uint32_t samples = 0;     // sample frames the frame decodes to (1152 or 576)
    uint32_t sampleRate = 0;  // Hz
};

// Cuts an MP3 byte stream (Layer III, MPEG 1, 2 or 2.5, no free format) into
// its frames. Scanning stops at the first byte that does not start a frame of
// the length the previous header announced; a leading ID3v2 tag is skipped.
std::vector<Mp3Frame> SplitMp3Frames(const std::vector<uint8_t>& bytes);

}  // namespace bench
