#pragma once

#include <cstdint>
#include <string>

// One sound file produced from a movie. Duration in seconds is
// sampleCount / sampleRate.
struct SoundFileInfo {
    uint16_t channels = 0;       // 1 or 2
    uint16_t bitsPerSample = 0;  // 8 or 16
    uint32_t sampleRate = 0;     // Hz
    uint32_t sampleCount = 0;    // sample frames
    int32_t isMp3 = 0;           // 1 for an MP3 file, 0 for a WAV file
    std::string path;            // full path of the file
};
