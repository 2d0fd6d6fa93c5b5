#pragma once

// The FLAC pass of an extraction (--flac, the option "以 flac 代替 wave 保存
// （无损压缩）"): every WAV file produced (decoded PCM, ADPCM, speech, the
// soundtrack) is encoded to FLAC beside it through libFLAC
// (audio/WavToFlac.h), under the WAV's name, and then removed; see
// WavConversion.h. The FLAC file holds the very samples of the WAV file.

#include <memory>
#include <string>
#include <utility>

#include "files/ClaimedFiles.h"
#include "swf/MovieResult.h"
#include "swf/WavConversion.h"

class CFlacPass final : public CWavConversion {
public:
    explicit CFlacPass(const MovieResult& result, std::shared_ptr<CClaimedFiles> claims = nullptr)
        : CWavConversion(result, std::move(claims), SoundFileFormat::Flac) {}

private:
    WavEncoding EncodeWav(const std::string& wavPath, const std::string& target,
                          std::atomic<uint64_t>* framesRead) const override;
    // A FLAC record: the channels, bits, rate and frames of the WAV file.
    void Become(SoundFileInfo& record, const WavEncoding&) const override { record.isFlac = true; }
    ReasonCode NameTaken() const override { return ReasonCode::FlacNameTaken; }
};

// Encodes every WAV record of result to FLAC, one after the other, in the
// order of the list; the records then name the FLAC files.
void ConvertWavsToFlac(MovieResult& result, std::shared_ptr<CClaimedFiles> claims = nullptr);
