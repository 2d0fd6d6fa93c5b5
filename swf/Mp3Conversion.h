#pragma once

// The MP3 pass of an extraction (--mp3, the option "自动转换 wave 为 mp3"):
// every WAV file produced is encoded to MP3 beside it through LAME
// (audio/WavToMp3.h), under the WAV's name, and then removed; see
// WavConversion.h.

#include <memory>
#include <string>
#include <utility>

#include "files/ClaimedFiles.h"
#include "swf/MovieResult.h"
#include "swf/WavConversion.h"

class CMp3Pass final : public CWavConversion {
public:
    explicit CMp3Pass(const MovieResult& result, std::shared_ptr<CClaimedFiles> claims = nullptr)
        : CWavConversion(result, std::move(claims), SoundFileFormat::Mp3) {}

private:
    WavEncoding EncodeWav(const std::string& wavPath, const std::string& target,
                          std::atomic<uint64_t>* framesRead) const override;
    // An MP3 record: the rate the encoder chose, and the frames at it.
    void Become(SoundFileInfo& record, const WavEncoding& encoding) const override;
    ReasonCode NameTaken() const override { return ReasonCode::Mp3NameTaken; }
};

// Encodes every WAV record of result to MP3, one after the other, in the
// order of the list; the records then name the MP3 files.
void ConvertWavsToMp3(MovieResult& result, std::shared_ptr<CClaimedFiles> claims = nullptr);
