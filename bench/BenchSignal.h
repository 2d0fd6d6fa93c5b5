#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// A deterministic music-like test signal: a slow chord progression of three
// voices with note envelopes, panned apart, over a little noise. It keeps the
// ADPCM and MP3 encoders busy the way real recordings do, which a pure sine
// would not.
// Returns interleaved 16-bit samples, `channels` per frame.
std::vector<int16_t> MusicPcm16(uint32_t frames, uint16_t channels, uint32_t sampleRate);

}  // namespace bench
