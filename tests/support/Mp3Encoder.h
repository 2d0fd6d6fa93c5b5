#pragma once

// MP3 encoded by LAME from samples: plain frames, no tag, as a movie's MP3
// sounds and streams hold them; or an MP3 file as players get them, with
// LAME's tag.

#include <cstdint>
#include <string>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

// Encodes interleaved 16-bit samples (one or two channels) at sampleRate
// with LAME's defaults at bitRate kbit/s (0: LAME's own choice); the
// encoder's delay and padding stay in the frames.
Bytes EncodeMp3Frames(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate, int bitRate = 0);

// Encodes interleaved 16-bit samples (one or two channels, at an MPEG-1 rate:
// 32, 44.1 or 48 kHz, for which LAME writes its tag) into an MP3 file at path
// with LAME's defaults, as a player-ready file: its first frame is LAME's
// tag, which says the encoder's delay and padding. (The program's own
// encoder leaves that frame empty.) True when the file is written.
bool WriteTaggedMp3(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels,
                    uint32_t sampleRate);

// The Layer III frames of an MP3 stream, each cut where the next begins by
// the length its header gives (worked out here from the MPEG tables, not by
// the reader under test); the scan stops at the first bytes that are no
// such frame.
std::vector<Bytes> Layer3Frames(const Bytes& mp3);

// Samples that sound like music to an encoder: a few tones and a little
// noise, changing over time (seeded, so every run makes the same).
std::vector<int16_t> MusicLike(size_t frames, uint16_t channels, uint32_t sampleRate, uint32_t seed = 1);

}  // namespace testsupport
