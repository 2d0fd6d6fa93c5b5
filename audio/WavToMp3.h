#pragma once

// Encoding of PCM WAV files to MP3 through LAME with the library's default
// settings. The reader is a small RIFF walker of its own that accepts the
// plain PCM layout this program writes and a few close variants.

#include <cstdint>
#include <cstdio>
#include <string>

#include <lame/lame.h>

#include "files/PosixFiles.h"
#include "files/Reason.h"

// What to do when a file already stands at the MP3 path.
enum class Mp3Target {
    Replace,       // replace a regular file there (anything else is refused)
    KeepExisting,  // never replace anything: the encoding is refused
};

// Encodes one PCM WAV file into an MP3 file at mp3Path, all or nothing: the
// MP3 is written into a temporary file in the target's folder and renamed to
// mp3Path only when complete. On any failure mp3Path is untouched and no
// partial file remains; reason (optional) then receives why.
// True when the MP3 file has been written completely; only then are the
// optional outputs set: the number of sample frames handed to the encoder and
// the MP3's sample rate as the encoder chose it, and the MP3 file's stamp
// as it was written. The WAV file is only read.
bool EncodeWavToMp3(const std::string& wavPath, const std::string& mp3Path, uint32_t* frameCount = nullptr,
                    uint32_t* sampleRate = nullptr, Reason* reason = nullptr,
                    Mp3Target target = Mp3Target::Replace, FileState* stamp = nullptr);

// The length of frames sampled at fromRate, counted in frames at toRate. The
// encoder may resample (5512 Hz input gives an 8000 Hz MP3), and a record
// that pairs the input's frame count with the output's rate would show the
// wrong duration.
constexpr uint32_t FramesAtRate(uint32_t frames, uint32_t fromRate, uint32_t toRate) {
    if (fromRate == 0 || fromRate == toRate) return frames;
    const uint64_t scaled = static_cast<uint64_t>(frames) * toRate / fromRate;
    return scaled > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(scaled);
}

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

// Walks the header from the start of the file up to the "data" chunk, fills
// format and describes the input (channels, rate, sample count) to the
// encoder. On success the file stands at the first sample byte; on failure
// reason (optional) receives why the file was refused.
bool ReadWavHeader(lame_global_flags* gfp, FILE* file, WavFormat& format, Reason* reason = nullptr);

// Largest block ReadWavBlock handles; left and right must hold this many.
constexpr int kMaxFramesPerBlock = 1152;

// Reads up to framesPerBlock sample frames of the "data" chunk, widens each
// sample to a full-scale signed 32-bit value and de-interleaves them (mono:
// right is zeroed). Returns the number of whole frames read, 0 at the end of
// the data and -1 when the file cannot be read.
int ReadWavBlock(FILE* file, int* left, int* right, int framesPerBlock, WavFormat& format);
