#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Encodes interleaved 16-bit samples (one or two channels, at an MPEG-1 rate:
// 32, 44.1 or 48 kHz, for which LAME writes its tag) into an MP3 file
// at path with LAME's defaults, as a player-ready file: its first frame is
// LAME's tag, which says the encoder's delay and padding. (The program's own
// encoder leaves that frame empty.) True when the file is written.
bool WriteTaggedMp3(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels,
                    uint32_t sampleRate);

}  // namespace testsupport
