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

// A sound of the last extraction that did not reach the disk as it should:
// its file could not be created or written (path is the name tried, reason
// the system's text), it was cut at the size limit of a WAV file (it is
// listed as produced too), or the MP3 conversion could not replace its WAV
// file (path is the MP3 name tried; the record stays WAV).
struct UnwrittenSound {
    enum class Kind { NotWritten, Cut, NotConverted };

    std::string path;
    std::string reason;  // in words, as the command line prints it
    Kind kind = Kind::NotWritten;
};
