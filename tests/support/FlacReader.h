#pragma once

// Reads a FLAC file whole through libFLAC's decoder, for tests that check
// what the program wrote.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct DecodedFlac {
    bool ok = false;            // the file decoded to its end without an error and its MD5 matched
    bool hasMd5 = false;        // STREAMINFO holds an MD5 of the audio (not all zero)
    uint32_t sampleRate = 0;    // from STREAMINFO
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint64_t totalSamples = 0;  // sample frames, as STREAMINFO states them
    std::vector<int32_t> samples;  // interleaved, as decoded
};

DecodedFlac ReadFlacFile(const std::string& path);

}  // namespace testsupport
