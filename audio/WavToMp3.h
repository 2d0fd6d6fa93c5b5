#pragma once

// Encoding of PCM WAV files to MP3 through LAME with the library's default
// settings. The WAV files are read by the program's WAV reader (WavReader.h).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <lame/lame.h>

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

// What a WAV file's MP3 is.
struct Mp3OfWav {
    enum class Kind {
        Encoded,     // written at the MP3 path
        Recognised,  // a file standing there before holds exactly the bytes the encoding gives
        Taken,       // what stands there holds other bytes: nothing was written
        Failed,      // the WAV file could not be encoded, or its MP3 not written
    };
    Kind kind = Kind::Failed;
    std::string path;         // Encoded: mp3Path; Recognised: the file found to be it
    uint32_t frames = 0;      // Encoded, Recognised: as EncodeWavToMp3 gives them
    uint32_t sampleRate = 0;
    FileState stamp;          // the file, as written or as found
    Reason reason;            // Taken (Mp3NameTaken), Failed
};

// The one place that decides a WAV file's MP3, so that a run that resumes
// finds the MP3 an earlier run made of the same WAV file (LAME gives the same
// bytes for the same input and settings). Encodes wavPath once, into a
// temporary file; a regular file among standing, or at mp3Path, holding
// exactly those bytes is its MP3 (Recognised: nothing is written). Otherwise
// with publish the encoding takes mp3Path, never replacing anything
// (Encoded; Taken when something else stands there); without publish nothing
// is written (Taken).
Mp3OfWav EncodeOrRecogniseMp3(const std::string& wavPath, const std::string& mp3Path,
                              const std::vector<std::string>& standing, bool publish);

// The length of frames sampled at fromRate, counted in frames at toRate. The
// encoder may resample (5512 Hz input gives an 8000 Hz MP3), and a record
// that pairs the input's frame count with the output's rate would show the
// wrong duration.
constexpr uint32_t FramesAtRate(uint32_t frames, uint32_t fromRate, uint32_t toRate) {
    if (fromRate == 0 || fromRate == toRate) return frames;
    const uint64_t scaled = static_cast<uint64_t>(frames) * toRate / fromRate;
    return scaled > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(scaled);
}
