#pragma once

#include <optional>
#include <utility>

#include "support/Bytes.h"

namespace testsupport {

// Describes a WAV file to build; the defaults give the plain 44-byte PCM
// layout ("RIFF", "WAVE", 16-byte "fmt ", "data").
struct WavSpec {
    uint16_t formatTag = 1;
    uint16_t channels = 2;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
    uint32_t fmtSize = 16;  // bytes beyond 16 are written as zeros
    std::vector<std::pair<std::string, Bytes>> chunksBeforeData;  // e.g. {"fact", ...}
    Bytes samples;
    std::optional<uint32_t> dataSize;  // the data chunk's size field, when not samples.size()
    std::vector<std::pair<std::string, Bytes>> chunksAfterData;  // e.g. {"LIST", ...}
};

Bytes BuildWav(const WavSpec& spec);

// Interleaved 16-bit samples as little-endian bytes.
Bytes Pcm16(const std::vector<int16_t>& samples);

// A tone of the given length: 16-bit, interleaved for stereo.
Bytes SinePcm16(uint32_t frames, uint16_t channels, uint32_t sampleRate, double hz = 440.0, double amplitude = 0.5);

}  // namespace testsupport
