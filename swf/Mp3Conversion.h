#pragma once

// The MP3 pass of an extraction (--mp3, the option "自动转换 wave 为 mp3"):
// every WAV file produced is encoded to MP3 beside it and then removed. It
// comes as one encoding a WAV file (CMp3Pass), which may run side by side on
// several threads; ConvertWavsToMp3 runs them one after the other.

#include <cstdint>
#include <string>
#include <vector>

#include "files/PosixFiles.h"
#include "files/Reason.h"
#include "swf/MovieResult.h"
#include "swf/SoundEncodings.h"

// The name of the MP3 file a WAV file becomes: its path with the extension
// of its file name replaced by ".mp3" (appended when the name has none).
std::string Mp3PathOf(const std::string& wavPath);

// The encodings of a movie's WAV records, one a record, in the order of the
// list. An existing file at the MP3 name is never replaced: the sound then
// stays WAV and is reported, as is one the encoder refused.
class CMp3Pass final : public ISoundEncodings {
public:
    explicit CMp3Pass(const MovieResult& result);

    size_t Count() const override { return encodings_.size(); }
    uint64_t Size(size_t k) const override { return encodings_[k].bytes; }
    // Encodes WAV k to its MP3 file and removes the WAV once the MP3 stands.
    int Encode(size_t k) override;
    // The records of the encoded sounds name their MP3 files; the others
    // stay WAV and are reported as not converted.
    void Apply(MovieResult& result) override;
    void RemoveMade() override;

private:
    struct Encoding {
        size_t record = 0;      // in the result's produced list
        std::string wavPath;
        std::string mp3Path;
        FileState wavStamp;
        uint64_t bytes = 0;     // the WAV's sample bytes
        // What the encoding gave.
        bool encoded = false;
        bool applied = false;   // the record names the MP3 file
        uint32_t frames = 0;
        uint32_t rate = 0;
        FileState mp3Stamp;
        Reason reason;          // why it stays WAV
    };
    std::vector<Encoding> encodings_;
};

// Encodes every WAV record of result to MP3, one after the other, in the
// order of the list; the records then name the MP3 files.
void ConvertWavsToMp3(MovieResult& result);
