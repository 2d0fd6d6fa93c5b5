#pragma once

// MP3 decoded by two independent decoders: LAME's own (hip, in the library
// the program links) and libmpg123, for tests that must hold for any decoder.

#include <cstdint>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

struct DecodedMp3 {
    bool ok = false;  // every byte was taken without a decoding error
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> samples;  // interleaved
    uint64_t Frames() const { return channels ? samples.size() / channels : 0; }
};

DecodedMp3 DecodeMp3WithLame(const Bytes& mp3);
DecodedMp3 DecodeMp3WithMpg123(const Bytes& mp3);

}  // namespace testsupport
