#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

// Interleaved 16-bit samples as a FLAC file made by libFLAC's encoder
// (compression level 5, a seek table every second so that seeking can find
// its frame). With totalFrames false the stream does not say its length (as
// a stream written on the fly). Empty when the encoder fails.
Bytes EncodeFlac(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate, bool totalFrames = true);

// The same, written to path. True when the file is written.
bool WriteFlac(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate,
               bool totalFrames = true);

}  // namespace testsupport
