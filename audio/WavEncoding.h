#pragma once

// A WAV file encoded into a file of another format that takes its name (its
// MP3, its FLAC), decided the same way whatever the format: the encoding is
// made into a hidden temporary file first; a file standing at its name (or
// among others given) holding exactly those bytes is taken as it, the one
// an earlier run made of the same WAV file (the encoders give the same
// bytes for the same samples and settings); otherwise it takes its name,
// replacing nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/PosixFiles.h"
#include "files/Reason.h"

// What a WAV file's encoding is.
struct WavEncoding {
    enum class Kind {
        Encoded,     // written at its name
        Recognised,  // a file standing there before holds exactly the bytes the encoding gives
        Taken,       // what stands there holds other bytes: nothing was written
        Failed,      // the WAV file could not be encoded, or its encoding not written
    };
    Kind kind = Kind::Failed;
    std::string path;         // Encoded: its name; Recognised: the file found to be it
    uint32_t frames = 0;      // Encoded, Recognised: the sample frames handed to the encoder
    uint32_t sampleRate = 0;  // and the rate of the encoding (an MP3 encoder may resample)
    FileState stamp;          // the file, as written or as found
    Reason reason;            // Taken, Failed

    // The sound has its encoding: written, or found.
    bool Stands() const { return kind == Kind::Encoded || kind == Kind::Recognised; }
};

// The name a WAV file's encoding takes: the WAV path with its file name's
// extension replaced by extension (".mp3", ".flac"; appended when the name
// has none).
std::string EncodingPathOfWav(const std::string& wavPath, std::string_view extension);

// Gives an encoding finished in the closed hidden file temporary (stamp: as
// it was closed) its place. A regular file among standing, or at target,
// holding exactly its bytes is it (Recognised: nothing is written).
// Otherwise, with publish, publishAtTarget gives the hidden file the name
// target, replacing nothing (false with the errno when it cannot: EEXIST
// when something stands there): Encoded, or Taken with the reason taken
// when another file stands there; without publish nothing is written
// (Taken). False, with why, when the name could not be given for another
// reason. result receives kind, path and stamp.
bool PlaceEncoding(const std::string& temporary, const FileState& stamp, const std::string& target,
                   const std::vector<std::string>& standing, bool publish,
                   const std::function<bool(int* error)>& publishAtTarget, ReasonCode taken, WavEncoding& result,
                   Reason& why);
