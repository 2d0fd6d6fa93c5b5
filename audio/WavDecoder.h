#pragma once

#include <cstdio>

#include "audio/SoundDecoder.h"
#include "audio/WavReader.h"

// A WAV file decoded through the program's WAV reader: PCM of 1 to 32 bits,
// one or two channels, as 16-bit frames (ReadWavFrames16).
class CWavDecoder : public CSoundDecoder {
public:
    CWavDecoder() = default;
    ~CWavDecoder() override;
    CWavDecoder(const CWavDecoder&) = delete;
    CWavDecoder& operator=(const CWavDecoder&) = delete;

    // The file at path (a regular file only). False with the reason.
    bool Open(const std::string& path, Reason* reason = nullptr);
    // A WAV file in memory, which must stay there while the decoder reads it.
    bool OpenMemory(const uint8_t* data, size_t size, Reason* reason = nullptr);

    long Read(int16_t* out, long frames) override;
    bool Seek(int64_t frame) override;

private:
    bool Start(FILE* file, Reason* reason);
    void Close();

    FILE* file_ = nullptr;
    WavFormat format_;
    long dataStart_ = 0;  // offset of the first sample byte
};
