/*
 * Plugs the FLAC encoder into the shared WAV conversion: ConvertWavsToFlac builds a pass from the
 * result and hands both to ConvertWavs.
 */
#include "swf/FlacConversion.h"

#include <utility>

#include "audio/WavToFlac.h"

WavEncoding CFlacPass::EncodeWav(const std::string& wavPath, const std::string& target,
                              std::atomic<uint64_t>* framesRead) const {
    return EncodeOrRecogniseFlac(wavPath, target, {}, true, framesRead);
}

void ConvertWavsToFlac(MovieResult& result, std::shared_ptr<CClaimedFiles> claims) {
    CFlacPass pass(result, std::move(claims));
    ConvertWavs(pass, result);
}
