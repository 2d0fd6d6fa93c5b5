#pragma once

// Writing PCM as FLAC through libFLAC's stream encoder, into an output file
// of the files layer: the encoder writes through it (and seeks back in it
// for the STREAMINFO block), and the caller, who created it, closes and
// publishes it once Finish succeeds, or discards it. Any failure (a full
// disk, a write error, no memory) thus leaves nothing under a real name,
// like every other output of the program.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "files/OutputFile.h"

// What went wrong in an encoding.
enum class FlacFailure {
    None,
    Format,       // a format FLAC or this encoder does not take
    OutOfMemory,  // the library could not have the memory it needs
    Write,        // the output file failed: its Error() gives the errno
    Encoder,      // the library failed otherwise
};

// The PCM going in, as a WAV file of it would declare it.
struct FlacFormat {
    uint32_t sampleRate = 44100;  // Hz, any FLAC takes (up to 1048575): every rate a movie or the soundtrack has
    uint16_t channels = 2;        // 1 or 2
    uint16_t bitsPerSample = 16;  // 8 (unsigned samples, 128 = silence) or 16 (signed)
};

class CFlacEncoder {
public:
    CFlacEncoder();
    ~CFlacEncoder();
    CFlacEncoder(const CFlacEncoder&) = delete;
    CFlacEncoder& operator=(const CFlacEncoder&) = delete;

    // Starts a FLAC stream at the end of output, a file created by the
    // caller, and writes its header. The total number of samples need not
    // be known: Finish writes it. The library prints nothing.
    bool Start(COutputFile& output, const FlacFormat& format);

    // Appends sample bytes as a WAV file's data chunk holds them:
    // interleaved, 16-bit samples little-endian, 8-bit samples unsigned. A
    // piece may end inside a sample frame: the frame is completed by the
    // next piece, and a frame still incomplete at Finish is dropped, as a
    // reader of the WAV file would drop it.
    bool WriteBytes(const uint8_t* bytes, size_t count);
    // Appends interleaved 16-bit samples (a 16-bit format only).
    bool WriteSamples(const int16_t* samples, size_t frames);

    // Encodes what is left and rewrites the STREAMINFO block with the total
    // number of samples and the MD5 of the audio. True when the whole
    // stream is in the output; the caller then closes and publishes it.
    bool Finish();

    // Whole sample frames taken so far.
    uint64_t Frames() const { return frames_; }
    FlacFailure Failure() const { return failure_; }

private:
    struct Stream;

    bool Encode(size_t frames);
    bool Fail(FlacFailure failure);

    std::unique_ptr<Stream> stream_;
    FlacFormat format_;
    size_t frameBytes_ = 0;
    uint8_t partial_[4] = {};    // the bytes of a frame that a piece cut off
    size_t partialBytes_ = 0;
    std::vector<int32_t> block_;  // samples on their way to the library
    uint64_t frames_ = 0;
    FlacFailure failure_ = FlacFailure::None;
};
