#pragma once

// One run of a libavcodec audio encoder over 16-bit samples, for the tests'
// writers of speech packets and of Ogg Vorbis files.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

using LibavOptions = std::vector<std::pair<std::string, std::string>>;  // name, value

struct EncodedPacket {
    Bytes data;
    int64_t pts = 0;       // in sample frames; before 0 for a packet that only primes the decoder
    int64_t duration = 0;  // sample frames
};

struct EncodedStream {
    Bytes extradata;  // the codec's headers, as the encoder gives them
    std::vector<EncodedPacket> packets;
};

// Encodes interleaved samples with the encoder named (e.g. "nellymoser",
// "libvorbis"), given options by name as libavcodec's own or the encoder's
// (e.g. {"frames_per_packet", "2"}). Encoders of a fixed frame size get whole
// frames, the last padded with silence unless the encoder takes a short one.
// Throws std::runtime_error when the encoder is missing or does not open.
EncodedStream EncodeWithLibav(const char* encoder, uint32_t sampleRate, int channels,
                              const std::vector<int16_t>& samples,
                              const LibavOptions& options = {});

}  // namespace testsupport
