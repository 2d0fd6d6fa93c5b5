#include "BenchFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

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
    }
    return cache.emplace(movie, file).first->second;
}

void WriteComparisonFiles(const std::string& dir) {
    const testsupport::SwfWriter movie = AdpcmStreamMovie(Music(kMovieSeconds), 4);
    testsupport::WriteFile(dir + "/adpcm.swf", movie.Build(false));
    testsupport::WriteFile(dir + "/adpcm-cws.swf", movie.Build(true));
    testsupport::WriteFile(dir + "/adpcm-zws.swf", movie.Build(testsupport::Compression::Lzma));
    testsupport::WriteFile(dir + "/adpcm-event.swf", AdpcmEventMovie(Music(kMovieSeconds), 4).Build(false));
    testsupport::WriteFile(dir + "/song.wav", Wav16(Music(kWavSeconds), 2, kSampleRate));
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
