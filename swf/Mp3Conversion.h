#pragma once

// The MP3 pass of an extraction (--mp3, the option "自动转换 wave 为 mp3"):
// every WAV file produced is encoded to MP3 beside it, under the WAV's name,
// and then removed. A file that stands at the MP3 name holding exactly the
// MP3 of the WAV (an earlier run's) is taken as the sound's MP3. It comes as
// one encoding a WAV file (CMp3Pass), which may run side by side on several
// threads; ConvertWavsToMp3 runs them one after the other.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/WavToMp3.h"
#include "files/ClaimedFiles.h"
#include "files/PosixFiles.h"
#include "swf/MovieResult.h"
#include "swf/SoundEncodings.h"

// The encodings of a movie's WAV records, one a record, in the order of the
// list. An existing file at the MP3 name is never replaced: unless it holds
// exactly that MP3 (and this run gave it to no other sound), the sound then
// stays WAV and is reported, as is one the encoder refused. claims: the
// files the run gave to sounds so far (none: the movie is a run of its own).
class CMp3Pass final : public ISoundEncodings {
public:
    explicit CMp3Pass(const MovieResult& result, std::shared_ptr<CClaimedFiles> claims = nullptr);

    size_t Count() const override { return encodings_.size(); }
    uint64_t Size(size_t k) const override { return encodings_[k].bytes; }
    // Encodes WAV k to its MP3 file (or finds it standing), gives the MP3
    // to the sound, and removes the WAV once the MP3 stands.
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
        Mp3OfWav mp3;           // what the encoding gave
        bool applied = false;   // the record names the MP3 file
    };
    std::shared_ptr<CClaimedFiles> claims_;
    std::vector<Encoding> encodings_;
};

// Encodes every WAV record of result to MP3, one after the other, in the
// order of the list; the records then name the MP3 files.
void ConvertWavsToMp3(MovieResult& result, std::shared_ptr<CClaimedFiles> claims = nullptr);
