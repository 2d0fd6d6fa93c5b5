#pragma once

// Sound files decoded to 16-bit PCM a piece at a time, for listening to them
// and drawing them: WAV through the program's WAV reader (WavDecoder.h), MP3
// through libmpg123 (Mp3Decoder.h) and FLAC through libFLAC
// (FlacDecoder.h). Every decoder opens a file or a buffer in memory, tells
// the rate and the channels, reads interleaved 16-bit sample frames in
// pieces and seeks to a frame. They print nothing, and damaged data gives
// what can be decoded of it, or a reason, never a read outside the data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/Reason.h"

// Frames an encoder put before and after the sound itself, where the stream
// says (the LAME or Info tag of an MP3 file).
struct GaplessInfo {
    bool known = false;
    uint32_t encoderDelay = 0;  // sample frames before the sound
    uint32_t padding = 0;       // sample frames after it
};

class CSoundDecoder {
public:
    virtual ~CSoundDecoder() = default;

    uint32_t SampleRate() const { return sampleRate_; }
    uint16_t Channels() const { return channels_; }
    // The sample frames the whole sound decodes to; -1 when the stream does
    // not say and only decoding it to the end would tell.
    int64_t FrameCount() const { return frameCount_; }
    // The frame the next Read starts at, counted from the start of the sound.
    int64_t Position() const { return position_; }
    const GaplessInfo& Gapless() const { return gapless_; }
    // Why the last operation failed.
    const Reason& Error() const { return error_; }

    // Reads up to `frames` sample frames into out (Channels() 16-bit samples
    // a frame, interleaved). Returns the frames read, 0 at the end of the
    // sound, -1 when the data cannot be read or decoded any further
    // (Error() says why; what was read before stays good).
    virtual long Read(int16_t* out, long frames) = 0;
    // The next Read starts at frame (0 to FrameCount()); false when the
    // stream cannot get there (Error() says why).
    virtual bool Seek(int64_t frame) = 0;

protected:
    uint32_t sampleRate_ = 0;
    uint16_t channels_ = 0;
    int64_t frameCount_ = -1;
    int64_t position_ = 0;
    GaplessInfo gapless_;
    Reason error_;
};

// Which kind of sound the first bytes of a file say it is.
enum class SoundFileKind { Unknown, Wav, Mp3, Flac };
SoundFileKind SoundFileKindOf(const uint8_t* head, size_t size);

// Opens the sound file at path with the decoder its first bytes call for.
// Null, with the reason, when it is none of the three or cannot be opened.
std::unique_ptr<CSoundDecoder> OpenSoundFile(const std::string& path, Reason* reason = nullptr);
