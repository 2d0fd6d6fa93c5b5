#include "swf/Mp3Conversion.h"

#include <utility>

#include "files/PosixFiles.h"

namespace {

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Mp3OfWav Mp3OfRecord(const SoundFileInfo& record) {
    return EncodeOrRecogniseMp3(record.path, Mp3PathOfWav(record.path), {}, true);
}

void TakeMp3(MovieResult& result, size_t index, const Mp3OfWav& mp3, COutputNames* names) {
    SoundFileInfo& record = result.produced[index];
    // An MP3 this run gave to another sound is that sound's.
    const bool othersMp3 = mp3.kind == Mp3OfWav::Kind::Recognised && names && names->IsClaimed(mp3.stamp);
    if ((mp3.kind != Mp3OfWav::Kind::Encoded && mp3.kind != Mp3OfWav::Kind::Recognised) || othersMp3) {
        // The sound is the WAV file that stays; the reason names the MP3 file it could not become.
        result.unwritten.push_back({record.path, othersMp3 ? Reason(ReasonCode::Mp3NameTaken) : mp3.reason,
                                    UnwrittenSound::Kind::NotConverted, FileNameOf(Mp3PathOfWav(record.path))});
        return;
    }
    // The record names the MP3 before the WAV goes, so that memory running
    // out from here on still finds the MP3 to remove.
    const std::string wavPath = std::exchange(record.path, mp3.path);
    const FileState wavStamp = std::exchange(record.stamp, mp3.stamp);
    record.isMp3 = 1;
    record.existing = mp3.kind == Mp3OfWav::Kind::Recognised;
    record.sampleCount = FramesAtRate(mp3.frames, record.sampleRate, mp3.sampleRate);
    record.sampleRate = mp3.sampleRate;
    RemoveIfUnchanged(wavPath, wavStamp);
    for (UnwrittenSound& sound : result.unwritten) {
        if (sound.path == wavPath) sound.path = record.path;  // a cut sound is cut in its MP3 too
    }
    for (DamagedSound& sound : result.damaged) {
        if (sound.path == wavPath) sound.path = record.path;
    }
    if (names) names->Claim(record.stamp);
}

void ConvertWavsToMp3(MovieResult& result, COutputNames* names) {
    for (size_t i = 0; i < result.produced.size(); ++i) {
        const SoundFileInfo& record = result.produced[i];
        if (record.Format() != SoundFileFormat::Wave || record.origin.isAsset) continue;
        TakeMp3(result, i, Mp3OfRecord(record), names);
    }
}
