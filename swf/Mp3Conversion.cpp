/*
 * The MP3 side of the WAV conversion: it hands one file to the encoder and rewrites its record
 * afterwards, while ConvertWavs drives the pass over the result.
 */
#include "swf/Mp3Conversion.h"

#include <utility>

#include "audio/WavToMp3.h"

WavEncoding CMp3Pass::EncodeWav(const std::string& wavPath, const std::string& target,
                              std::atomic<uint64_t>* framesRead) const {
    return EncodeOrRecogniseMp3(wavPath, target, {}, true, framesRead);
}

void CMp3Pass::Become(SoundFileInfo& record, const WavEncoding& encoding) const {
    record.isMp3 = 1;
    // Needs the record's old rate, so it comes before sampleRate is replaced.
    record.sampleCount = FramesAtRate(encoding.frames, record.sampleRate, encoding.sampleRate);
    record.sampleRate = encoding.sampleRate;
}

void ConvertWavsToMp3(MovieResult& result, std::shared_ptr<CClaimedFiles> claims) {
    CMp3Pass pass(result, std::move(claims));
    ConvertWavs(pass, result);
}
