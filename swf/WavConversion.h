#pragma once

// The conversion of an extraction's WAV files after its walk (--mp3, the
// option "自动转换 wave 为 mp3"; --flac, "以 flac 代替 wave 保存（无损压缩）"): every
// WAV file produced is encoded beside it, under the WAV's name with the
// extension of what it becomes, and then removed. A file that stands at that
// name holding exactly the encoding of the WAV (an earlier run's) is taken as
// the sound's. It comes as one encoding a WAV file (ISoundEncodings), which
// may run side by side on several threads; ConvertWavs runs them one after
// the other. CMp3Pass (Mp3Conversion.h) and CFlacPass (FlacConversion.h) are
// the two conversions.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/WavEncoding.h"
#include "files/ClaimedFiles.h"
#include "files/PosixFiles.h"
#include "swf/ExtractOptions.h"
#include "swf/MovieResult.h"
#include "swf/SoundEncodings.h"

// The encodings of a movie's WAV records, one a record, in the order of the
// list. An existing file at the name of an encoding is never replaced:
// unless it holds exactly that encoding (and this run gave it to no other
// sound), the sound then stays WAV and is reported, as is one the encoder
// refused. claims: the files the run gave to sounds so far (none: the movie
// is a run of its own).
class CWavConversion : public ISoundEncodings {
public:
    size_t Count() const override { return encodings_.size(); }
    uint64_t Size(size_t k) const override { return encodings_[k].bytes; }
    // Encodes WAV k (or finds its encoding standing), gives the file to the
    // sound, and removes the WAV once the file stands: here, on the worker,
    // so that no other movie of the run (one extracted meanwhile into the
    // same folder) takes it as its own.
    int Encode(size_t k) override;
    // The records of the encoded sounds name their files; the others stay
    // WAV and are reported as not converted.
    void Apply(MovieResult& result) override;
    // Only what this conversion made goes: a file an earlier run left stays.
    void RemoveMade() override;
    uint64_t BytesDone() const override;

protected:
    // The WAV records of result (audio files of binary data stay as they
    // stand, and so do files of other formats), each to become a file of
    // format beside it.
    CWavConversion(const MovieResult& result, std::shared_ptr<CClaimedFiles> claims, SoundFileFormat format);

private:
    // Encodes the WAV file at wavPath to a file at target, or finds it
    // standing there (WavEncoding.h); framesRead follows the encoding.
    virtual WavEncoding EncodeWav(const std::string& wavPath, const std::string& target,
                                  std::atomic<uint64_t>* framesRead) const = 0;
    // What a WAV record becomes once its path, stamp and existing name its
    // encoding.
    virtual void Become(SoundFileInfo& record, const WavEncoding& encoding) const = 0;
    // Why a file standing at the target is not the sound's.
    virtual ReasonCode NameTaken() const = 0;

    struct Encoding {
        size_t record = 0;  // in the result's produced list
        std::string wavPath;
        std::string target;
        FileState wavStamp;
        uint64_t bytes = 0;  // the WAV's sample bytes
        uint32_t frameBytes = 0;  // of one sample frame
        WavEncoding made;    // what the encoding gave
        bool applied = false;  // the record names the encoded file
    };
    std::shared_ptr<CClaimedFiles> claims_;
    SoundFileFormat format_;
    std::vector<Encoding> encodings_;
    // The sample frames each encoding has read so far, one a piece.
    std::unique_ptr<std::atomic<uint64_t>[]> framesRead_;
};

// The conversion options ask for (toMp3: CMp3Pass; flac: CFlacPass), of the
// WAV records of result; none when they ask for none.
std::unique_ptr<ISoundEncodings> WavConversionFor(const ExtractOptions& options, const MovieResult& result);

// Does every piece of conversion, one after the other, and applies them to
// result. Memory running out in the applying removes what the conversion
// made, and std::bad_alloc goes on.
void ConvertWavs(ISoundEncodings& conversion, MovieResult& result);
