#pragma once

// Encoding of PCM WAV files to MP3 through LAME with the library's default
// settings. The WAV files are read by the program's WAV reader (WavReader.h).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <lame/lame.h>

#include "audio/WavEncoding.h"
#include "audio/WavReader.h"
#include "files/PosixFiles.h"
#include "files/Reason.h"

// What to do when a file already stands at the MP3 path.
enum class Mp3Target {
    Replace,             // replace a regular file there (anything else is refused)
    KeepExisting,        // never replace anything: the encoding is refused
    KeepExistingOrSame,  // never replace anything, but encode to compare with it
};

// Encodes one PCM WAV file (or a FLAC file, known by its "fLaC" mark, read
// through libFLAC) into an MP3 file at mp3Path, all or nothing: the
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

// The MP3 a WAV file becomes keeps its name: the WAV path with its file
// name's extension replaced by ".mp3" (appended when the name has none).
std::string Mp3PathOfWav(const std::string& wavPath);

// The one place that decides a WAV file's MP3, so that a run that resumes
// finds the MP3 an earlier run made of the same WAV file (LAME gives the same
// bytes for the same input and settings). Encodes wavPath once, into a
// temporary file, and gives it its place as PlaceEncoding (WavEncoding.h)
// does; Taken says Mp3NameTaken. frames and sampleRate: as EncodeWavToMp3
// gives them. framesRead, when given, holds the sample frames encoded so
// far, for another thread's progress bar.
WavEncoding EncodeOrRecogniseMp3(const std::string& wavPath, const std::string& mp3Path,
                                 const std::vector<std::string>& standing, bool publish,
                                 std::atomic<uint64_t>* framesRead = nullptr);

// The length of frames sampled at fromRate, counted in frames at toRate. The
// encoder may resample (5512 Hz input gives an 8000 Hz MP3), and a record
// that pairs the input's frame count with the output's rate would show the
// wrong duration.
constexpr uint32_t FramesAtRate(uint32_t frames, uint32_t fromRate, uint32_t toRate) {
    if (fromRate == 0 || fromRate == toRate) return frames;
    const uint64_t scaled = static_cast<uint64_t>(frames) * toRate / fromRate;
    return scaled > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(scaled);
}
