#pragma once

#include <sys/types.h>

#include "audio/SoundDecoder.h"

struct mpg123_handle_struct;

// An MPEG audio file (MP3, and layers I and II) decoded by libmpg123 to
// 16-bit frames at its own rate and channels (those of its first frame).
// The encoder's delay and padding are taken off where the stream says them
// (LAME or Info tag), and FrameCount() is exact: the stream's frames are
// counted when it is opened. Files joined carelessly, whose frames change
// their rate midway, are resampled by libmpg123 to the first rate; for them
// FrameCount() counts the later frames at their own rate, and Read gives
// more than it says.
class CMp3Decoder : public CSoundDecoder {
public:
    CMp3Decoder() = default;
    ~CMp3Decoder() override;
    CMp3Decoder(const CMp3Decoder&) = delete;
    CMp3Decoder& operator=(const CMp3Decoder&) = delete;

    // The file at path (a regular file only). False with the reason.
    bool Open(const std::string& path, Reason* reason = nullptr);
    // MPEG audio in memory (whole frames, as a movie's MP3 sound holds
    // them), which must stay there while the decoder reads it. Without
    // gapless, the frames decode whole, a LAME tag's delay and padding
    // included (a movie says its own: SeekSamples).
    bool OpenMemory(const uint8_t* data, size_t size, Reason* reason = nullptr, bool gapless = true);

    long Read(int16_t* out, long frames) override;
    bool Seek(int64_t frame) override;

    // Where the bytes come from: a descriptor, or memory.
    struct Source {
        int fd = -1;
        const uint8_t* data = nullptr;
        size_t size = 0;
        off_t position = 0;
    };

private:
    bool Start(Reason* reason);
    void Close();

    mpg123_handle_struct* handle_ = nullptr;
    Source source_;
    bool trimByTag_ = true;  // the gapless decoding asked for
};
