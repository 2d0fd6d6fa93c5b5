#include "swf/Mp3Conversion.h"

#include <new>
#include <utility>

namespace {

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Stands(const Mp3OfWav& mp3) {
    return mp3.kind == Mp3OfWav::Kind::Encoded || mp3.kind == Mp3OfWav::Kind::Recognised;
}

}  // namespace

CMp3Pass::CMp3Pass(const MovieResult& result, std::shared_ptr<CClaimedFiles> claims) : claims_(std::move(claims)) {
    for (size_t i = 0; i < result.produced.size(); ++i) {
        const SoundFileInfo& record = result.produced[i];
        // FLAC files stay FLAC; audio files of binary data stay as they stand.
        if (record.Format() != SoundFileFormat::Wave || record.origin.isAsset) continue;
        Encoding encoding;
        encoding.record = i;
        encoding.wavPath = record.path;
        encoding.mp3Path = Mp3PathOfWav(record.path);
        encoding.wavStamp = record.stamp;
        encoding.bytes = uint64_t{record.sampleCount} * record.channels * (record.bitsPerSample / 8u);
        encodings_.push_back(std::move(encoding));
    }
}

// The MP3 is given to the sound here, on the worker, the moment it stands,
// so that no other movie of the run (one extracted meanwhile into the same
// folder) takes it as its own.
int CMp3Pass::Encode(size_t k) {
    Encoding& e = encodings_[k];
    e.mp3 = EncodeOrRecogniseMp3(e.wavPath, e.mp3Path, {}, true);
    if (e.mp3.kind == Mp3OfWav::Kind::Failed) return DescriptorShortage(e.mp3.reason);
    if (e.mp3.kind == Mp3OfWav::Kind::Recognised && claims_ && !claims_->ClaimIfFree(e.mp3.path, e.mp3.stamp)) {
        // An MP3 this run gave to another sound is that sound's.
        e.mp3.kind = Mp3OfWav::Kind::Taken;
        e.mp3.reason = ReasonCode::Mp3NameTaken;
        e.mp3.path.clear();
        return 0;
    }
    if (!Stands(e.mp3)) return 0;
    if (claims_ && e.mp3.kind == Mp3OfWav::Kind::Encoded) claims_->Claim(e.mp3.path, e.mp3.stamp);
    RemoveIfUnchanged(e.wavPath, e.wavStamp);
    return 0;
}

void CMp3Pass::Apply(MovieResult& result) {
    for (Encoding& e : encodings_) {
        SoundFileInfo& record = result.produced[e.record];
        if (!Stands(e.mp3)) {
            // The sound is the WAV file that stays; the reason names the MP3 file it could not become.
            result.unwritten.push_back({record.path, e.mp3.reason, UnwrittenSound::Kind::NotConverted, FileNameOf(e.mp3Path)});
            continue;
        }
        const std::string wavPath = std::exchange(record.path, e.mp3.path);
        record.stamp = e.mp3.stamp;
        record.isMp3 = 1;
        record.existing = e.mp3.kind == Mp3OfWav::Kind::Recognised;
        record.sampleCount = FramesAtRate(e.mp3.frames, record.sampleRate, e.mp3.sampleRate);
        record.sampleRate = e.mp3.sampleRate;
        e.applied = true;
        for (UnwrittenSound& sound : result.unwritten) {
            if (sound.path == wavPath) sound.path = record.path;  // a cut sound is cut in its MP3 too
        }
        for (DamagedSound& sound : result.damaged) {
            if (sound.path == wavPath) sound.path = record.path;
        }
    }
}

// Only what this pass made goes: an MP3 an earlier run left stays its own.
void CMp3Pass::RemoveMade() {
    for (const Encoding& e : encodings_)
        if (e.mp3.kind == Mp3OfWav::Kind::Encoded && !e.applied) RemoveIfUnchanged(e.mp3.path, e.mp3.stamp);
}

void ConvertWavsToMp3(MovieResult& result, std::shared_ptr<CClaimedFiles> claims) {
    CMp3Pass pass(result, std::move(claims));
    for (size_t k = 0; k < pass.Count(); ++k) pass.Encode(k);
    try {
        pass.Apply(result);
    } catch (const std::bad_alloc&) {
        pass.RemoveMade();
        throw;
    }
}
