#include "swf/Mp3Conversion.h"

#include <new>
#include <utility>

#include "audio/WavToMp3.h"

std::string Mp3PathOf(const std::string& wavPath) {
    const size_t slash = wavPath.rfind('/');
    const size_t dot = wavPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return wavPath + ".mp3";
    return wavPath.substr(0, dot) + ".mp3";
}

CMp3Pass::CMp3Pass(const MovieResult& result) {
    for (size_t i = 0; i < result.produced.size(); ++i) {
        const SoundFileInfo& record = result.produced[i];
        if (record.isMp3) continue;
        Encoding encoding;
        encoding.record = i;
        encoding.wavPath = record.path;
        encoding.mp3Path = Mp3PathOf(record.path);
        encoding.wavStamp = record.stamp;
        encoding.bytes = uint64_t{record.sampleCount} * record.channels * (record.bitsPerSample / 8u);
        encodings_.push_back(std::move(encoding));
    }
}

int CMp3Pass::Encode(size_t k) {
    Encoding& e = encodings_[k];
    e.reason = Reason();
    e.encoded = EncodeWavToMp3(e.wavPath, e.mp3Path, &e.frames, &e.rate, &e.reason, Mp3Target::KeepExisting,
                               &e.mp3Stamp);
    if (!e.encoded) return DescriptorShortage(e.reason);
    RemoveIfUnchanged(e.wavPath, e.wavStamp);
    return 0;
}

void CMp3Pass::Apply(MovieResult& result) {
    for (Encoding& e : encodings_) {
        SoundFileInfo& record = result.produced[e.record];
        if (!e.encoded) {
            // The sound is the WAV file that stays; the reason names the MP3 file it could not become.
            const size_t slash = e.mp3Path.rfind('/');
            const std::string mp3Name = slash == std::string::npos ? e.mp3Path : e.mp3Path.substr(slash + 1);
            result.unwritten.push_back({record.path, e.reason, UnwrittenSound::Kind::NotConverted, mp3Name});
            continue;
        }
        const std::string wavPath = std::exchange(record.path, std::move(e.mp3Path));
        record.stamp = e.mp3Stamp;
        record.isMp3 = 1;
        record.sampleCount = FramesAtRate(e.frames, record.sampleRate, e.rate);
        record.sampleRate = e.rate;
        e.applied = true;
        for (UnwrittenSound& sound : result.unwritten) {
            if (sound.path == wavPath) sound.path = record.path;  // a cut sound is cut in its MP3 too
        }
        for (DamagedSound& sound : result.damaged) {
            if (sound.path == wavPath) sound.path = record.path;
        }
    }
}

void CMp3Pass::RemoveMade() {
    for (const Encoding& e : encodings_)
        if (e.encoded && !e.applied) RemoveIfUnchanged(e.mp3Path, e.mp3Stamp);
}

void ConvertWavsToMp3(MovieResult& result) {
    CMp3Pass pass(result);
    for (size_t k = 0; k < pass.Count(); ++k) pass.Encode(k);
    try {
        pass.Apply(result);
    } catch (const std::bad_alloc&) {
        pass.RemoveMade();
        throw;
    }
}
