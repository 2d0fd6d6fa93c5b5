#include "BenchFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include <lame/lame.h>

#include "BenchMovies.h"
#include "BenchSignal.h"
#include "audio/WavToMp3.h"
#include "support/Bytes.h"

namespace bench {

using testsupport::Bytes;

namespace {

testsupport::TempDir& Folder() {
    static testsupport::TempDir dir;
    return dir;
}

const std::vector<int16_t>& Music(uint32_t seconds) {
    static std::map<uint32_t, std::vector<int16_t>> cache;
    auto it = cache.find(seconds);
    if (it == cache.end()) it = cache.emplace(seconds, MusicPcm16(seconds * kSampleRate, 2, kSampleRate)).first;
    return it->second;
}

BenchFile Store(const std::string& path, const Bytes& bytes, uint64_t frames) {
    testsupport::WriteFile(path, bytes);
    return BenchFile{path, bytes.size(), frames};
}

// Stream frames as written: whole blocks of the head's count.
uint64_t StreamFrames(uint64_t frames) { return (frames + kBlockFrames - 1) / kBlockFrames * kBlockFrames; }

Bytes Mp3OfSong() {
    const std::string mp3 = ScratchPath("song.mp3");
    if (!EncodeWavToMp3(SongWav().path, mp3)) {
        throw std::runtime_error("EncodeWavToMp3 failed on " + SongWav().path);
    }
    return testsupport::ReadFile(mp3);
}

// Constant-bit-rate MP3 of 16-bit stereo samples at the given rate, through
// the LAME library (as the lame command would with -b).
Bytes EncodeMp3(const std::vector<int16_t>& stereo, int kbps) {
    lame_global_flags* gfp = lame_init();
    if (!gfp) throw std::runtime_error("lame_init failed");
    lame_set_num_channels(gfp, 2);
    lame_set_in_samplerate(gfp, static_cast<int>(kSampleRate));
    lame_set_brate(gfp, kbps);
    if (lame_init_params(gfp) < 0) {
        lame_close(gfp);
        throw std::runtime_error("lame_init_params failed");
    }
    Bytes out;
    std::vector<unsigned char> buffer(1 << 20);
    const size_t frames = stereo.size() / 2;
    constexpr size_t kChunk = 1 << 16;
    for (size_t at = 0; at < frames; at += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, frames - at));
        const int bytes = lame_encode_buffer_interleaved(gfp, const_cast<short*>(stereo.data() + 2 * at), n,
                                                         buffer.data(), static_cast<int>(buffer.size()));
        if (bytes < 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    }
    const int bytes = lame_encode_flush(gfp, buffer.data(), static_cast<int>(buffer.size()));
    if (bytes > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    lame_close(gfp);
    return out;
}

}  // namespace

std::string ScratchPath(const std::string& name) { return Folder().File(name); }

const BenchFile& SongWav() {
    static const BenchFile file =
        Store(ScratchPath("song.wav"), Wav16(Music(kWavSeconds), 2, kSampleRate), uint64_t(kWavSeconds) * kSampleRate);
    return file;
}

const BenchFile& MovieFile(Movie movie) {
    static std::map<Movie, BenchFile> cache;
    auto it = cache.find(movie);
    if (it != cache.end()) return it->second;
    const uint64_t frames = StreamFrames(uint64_t(kMovieSeconds) * kSampleRate);
    BenchFile file;  // frames of the MP3 movie: counted by its extraction
    switch (movie) {
    case Movie::Adpcm:
        file = Store(ScratchPath("adpcm.swf"), AdpcmStreamMovie(Music(kMovieSeconds), 4).Build(false), frames);
        break;
    case Movie::AdpcmCompressed:
        file = Store(ScratchPath("adpcm-cws.swf"), AdpcmStreamMovie(Music(kMovieSeconds), 4).Build(true), frames);
        break;
    case Movie::AdpcmLzma:
        file = Store(ScratchPath("adpcm-zws.swf"),
                     AdpcmStreamMovie(Music(kMovieSeconds), 4).Build(testsupport::Compression::Lzma), frames);
        break;
    case Movie::AdpcmEvent:
        file = Store(ScratchPath("adpcm-event.swf"), AdpcmEventMovie(Music(kMovieSeconds), 4).Build(false),
                     uint64_t(kMovieSeconds) * kSampleRate);
        break;
    case Movie::Pcm16:
        file = Store(ScratchPath("pcm16.swf"), PcmStreamMovie(Music(kMovieSeconds)).Build(false), frames);
        break;
    case Movie::Mp3: {
        // The one-minute song ten times over: ten minutes of real MP3 frames.
        const Bytes mp3 = Mp3OfSong();
        file = Store(ScratchPath("mp3.swf"), Mp3StreamMovie(mp3, kMovieSeconds / kWavSeconds).Build(false), 0);
        break;
    }
    case Movie::Mp3FramePerBlock:
        file = Store(ScratchPath("mp3-stream.swf"),
                     Mp3FramePerBlockMovie(EncodeMp3(Music(kWavSeconds), 192), 20).Build(false), 0);
        break;
    }
    return cache.emplace(movie, file).first->second;
}

const BenchFile& SoundFile(Sound sound) {
    static std::map<Sound, BenchFile> cache;
    auto it = cache.find(sound);
    if (it != cache.end()) return it->second;
    const uint64_t frames = uint64_t(kMovieSeconds) * kSampleRate;
    BenchFile file;
    if (sound == Sound::Mp3) {
        const Bytes song = Mp3OfSong();
        Bytes tenTimes;
        for (uint32_t i = 0; i < kMovieSeconds / kWavSeconds; ++i) tenTimes.insert(tenTimes.end(), song.begin(), song.end());
        file = Store(ScratchPath("ten-minutes.mp3"), tenTimes, 0);
    } else {
        file = Store(ScratchPath("ten-minutes.wav"), Wav16(Music(kMovieSeconds), 2, kSampleRate), frames);
    }
    return cache.emplace(sound, file).first->second;
}

void WriteComparisonFiles(const std::string& dir) {
    const testsupport::SwfWriter movie = AdpcmStreamMovie(Music(kMovieSeconds), 4);
    testsupport::WriteFile(dir + "/adpcm.swf", movie.Build(false));
    testsupport::WriteFile(dir + "/adpcm-cws.swf", movie.Build(true));
    testsupport::WriteFile(dir + "/adpcm-zws.swf", movie.Build(testsupport::Compression::Lzma));
    testsupport::WriteFile(dir + "/adpcm-event.swf", AdpcmEventMovie(Music(kMovieSeconds), 4).Build(false));
    testsupport::WriteFile(dir + "/song.wav", Wav16(Music(kWavSeconds), 2, kSampleRate));
}

void WriteStreamFiles(const std::string& dir) {
    testsupport::WriteFile(dir + "/mp3-stream.swf",
                           Mp3FramePerBlockMovie(EncodeMp3(Music(kWavSeconds), 192), 20).Build(false));
    testsupport::WriteFile(dir + "/pcm-stream.swf", PcmStreamMovie(Music(kMovieSeconds)).Build(false));
}

void WriteSmallMovies(const std::string& dir) {
    testsupport::WriteFile(dir + "/empty-streams.swf", EmptyStreamsMovie(200000).Build(testsupport::Compression::Lzma));
    testsupport::WriteFile(dir + "/tiny-blocks.swf", TinyBlocksMovie(4000000).Build(testsupport::Compression::Lzma));
}

void WriteJobFolders(const std::string& dir) {
    const std::pair<const char*, uint32_t> folders[] = {{"jobs", 60}, {"jobs-mp3", 10}};
    for (const auto& [name, seconds] : folders) {
        const std::string folder = dir + "/" + name;
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + folder);
        const Bytes movie = AdpcmStreamMovie(Music(seconds), 4).Build(false);
        for (int i = 1; i <= 40; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "/movie-%02d.swf", i);
            testsupport::WriteFile(folder + file, movie);
        }
    }
}

}  // namespace bench
