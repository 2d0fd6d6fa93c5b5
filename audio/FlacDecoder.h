#pragma once

#include <sys/types.h>

#include <vector>

#include "audio/SoundDecoder.h"

// A FLAC file decoded by libFLAC to 16-bit frames at its own rate and
// channels (samples of other widths keep their top 16 bits, narrower ones
// are widened). Seeking is exact to the frame. Damaged frames are passed
// over as a player would (their place stays silent only if libFLAC gives
// nothing for them); a stream cut short ends where the data does.
class CFlacDecoder : public CSoundDecoder {
public:
    CFlacDecoder() = default;
    ~CFlacDecoder() override;
    CFlacDecoder(const CFlacDecoder&) = delete;
    CFlacDecoder& operator=(const CFlacDecoder&) = delete;

    // The file at path (a regular file only). False with the reason.
    bool Open(const std::string& path, Reason* reason = nullptr);
    // A FLAC stream in memory, which must stay there while the decoder reads it.
    bool OpenMemory(const uint8_t* data, size_t size, Reason* reason = nullptr);

    long Read(int16_t* out, long frames) override;
    bool Seek(int64_t frame) override;

    // Bits per sample of the stream (4 to 32).
    uint32_t BitsPerSample() const { return bits_; }
    // Frames libFLAC reported damaged since the file was opened.
    uint64_t DamagedFrames() const { return damaged_; }

    // Where the bytes come from, and what the decoder hands over.
    struct State {
        int fd = -1;
        const uint8_t* data = nullptr;
        size_t size = 0;
        off_t position = 0;
        off_t length = 0;
        std::vector<int16_t> pending;  // decoded frames not read yet, interleaved
        size_t pendingStart = 0;       // samples of pending already read
        bool streamInfo = false;
        uint32_t sampleRate = 0;
        uint32_t channels = 0;
        uint32_t bits = 0;
        uint64_t totalFrames = 0;  // 0: not said
        uint64_t damaged = 0;
        std::string lastDamage;
    };

private:
    bool Start(Reason* reason);
    void Close();

    void* decoder_ = nullptr;  // the FLAC__StreamDecoder (an unnamed struct in libFLAC's header)
    State state_;
    uint32_t bits_ = 0;
    uint64_t damaged_ = 0;
};
