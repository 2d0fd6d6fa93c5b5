#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Encodes interleaved 16-bit samples into a FLAC file at path with
// libFLAC's encoder (compression level 5, a seek table every second so that
// seeking can find its frame). With totalFrames false the stream does not
// say its length (as a stream written on the fly). True when the file is
// written.
bool WriteFlac(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate,
               bool totalFrames = true);

}  // namespace testsupport
