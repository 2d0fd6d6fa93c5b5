#include "swf/Mp3Conversion.h"

#include <utility>

#include "audio/WavToMp3.h"
#include "files/PosixFiles.h"

void ConvertWavsToMp3(MovieResult& result) {
    for (SoundFileInfo& record : result.produced) {
        if (record.isMp3) continue;
        const size_t dot = record.path.rfind('.');
        const std::string mp3Path = (dot == std::string::npos ? record.path : record.path.substr(0, dot)) + ".mp3";
        uint32_t frames = 0;
        uint32_t rate = 0;
        Reason reason;
        FileState stamp;
        if (!EncodeWavToMp3(record.path, mp3Path, &frames, &rate, &reason, Mp3Target::KeepExisting, &stamp)) {
            // The sound is the WAV file that stays; the reason names the MP3 file it could not become.
            const size_t slash = mp3Path.rfind('/');
            const std::string mp3Name = slash == std::string::npos ? mp3Path : mp3Path.substr(slash + 1);
            result.unwritten.push_back({record.path, reason, UnwrittenSound::Kind::NotConverted, mp3Name});
            continue;
        }
        // The record names the MP3 before the WAV goes, so that memory running
        // out from here on still finds the MP3 to remove.
        const std::string wavPath = std::exchange(record.path, mp3Path);
        const FileState wavStamp = std::exchange(record.stamp, stamp);
        record.isMp3 = 1;
        record.sampleCount = FramesAtRate(frames, record.sampleRate, rate);
        record.sampleRate = rate;
        RemoveIfUnchanged(wavPath, wavStamp);
        for (UnwrittenSound& sound : result.unwritten) {
            if (sound.path == wavPath) sound.path = mp3Path;  // a cut sound is cut in its MP3 too
        }
        for (DamagedSound& sound : result.damaged) {
            if (sound.path == wavPath) sound.path = mp3Path;
        }
    }
}
