#pragma once

// The program's WAV reader: a small RIFF walker that accepts the plain PCM
// layout this program writes and a few close variants ("fmt " of 16 or 18
// bytes, a "fact" chunk before "data", samples of 1 to 32 bits, one or two
// channels). The MP3 and FLAC encoders and the sound decoder (WavDecoder.h)
// read WAV files through it.

#include <cstdint>
#include <cstdio>
#include <string>

#include "files/Reason.h"

// Opens the file at path for the reader: a regular file only, as
// OpenRegularFile (files/PosixFiles.h) opens it, so that a FIFO never
// blocks it. Null, with why, when it cannot.
FILE* OpenWavFile(const std::string& path, Reason& why);

// What the reader knows of an open WAV file.
struct WavFormat {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataSize = 0;    // size field of the "data" chunk
    uint32_t readWidth = 0;   // bytes one sample occupies in the file
    uint32_t countWidth = 0;  // bytes per sample in the sample count given to the encoder
    uint32_t dataLeft = 0;    // sample bytes of the "data" chunk not read yet
};

// Sample rates of real recordings: telephone and voice recorders go down to
// a few kHz, studio converters up to 768 kHz.
constexpr uint32_t kLowestWavSampleRate = 1000;
constexpr uint32_t kHighestWavSampleRate = 768000;

// Walks the header from the start of the file up to the "data" chunk and
// fills format. On success the file stands at the first sample byte; on
// failure reason (optional) receives why the file was refused.
bool ReadWavHeader(FILE* file, WavFormat& format, Reason* reason = nullptr);

// The sample frames the "data" chunk declares (a trailing partial frame
// does not count).
uint32_t WavFrameCount(const WavFormat& format);

// Largest block ReadWavBlock handles; left and right must hold this many.
constexpr int kMaxFramesPerBlock = 1152;

// Reads up to framesPerBlock sample frames of the "data" chunk, widens each
// sample to a full-scale signed 32-bit value and de-interleaves them (mono:
// right is zeroed). Returns the number of whole frames read, 0 at the end of
// the data and -1 when the file cannot be read.
int ReadWavBlock(FILE* file, int* left, int* right, int framesPerBlock, WavFormat& format);

// Reads up to count bytes of the "data" chunk as they stand. Returns the
// number read, 0 at the end of the data and -1 when the file cannot be read.
long ReadWavData(FILE* file, uint8_t* bytes, size_t count, WavFormat& format);

// Reads up to frames sample frames of the "data" chunk as 16-bit samples,
// channels interleaved: 16-bit data as it stands, 8-bit samples as
// (sample - 128) x 256, wider ones through ReadWavBlock with their top 16
// bits. Returns the number of
// whole frames read, 0 at the end of the data and -1 when the file cannot be
// read.
long ReadWavFrames16(FILE* file, int16_t* interleaved, long frames, WavFormat& format);
