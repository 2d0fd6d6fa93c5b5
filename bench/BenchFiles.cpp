#include "BenchFiles.h"

#include <sys/stat.h>

#include <algorithm>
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

// The returned reference stays valid when other lengths are added, because std::map does not move
// its elements. Ten minutes of stereo take about 106 MB (26,460,000 frames of 4 bytes) and stay in
// memory until exit.
const std::vector<int16_t>& Music(uint32_t seconds) {
    static std::map<uint32_t, std::vector<int16_t>> cache;
    auto it = cache.find(seconds);
    if (it == cache.end()) it = cache.emplace(seconds, MusicPcm16(seconds * kSampleRate, 2, kSampleRate)).first;
    return it->second;
}

// The frame count is stored as given, not derived from the bytes. MovieFile passes 0 for the MP3
// movies.
BenchFile Store(const std::string& path, const Bytes& bytes, uint64_t frames) {
    testsupport::WriteFile(path, bytes);
    return BenchFile{path, bytes.size(), frames};
}

// Stream frames as written: whole blocks of the head's count.
uint64_t StreamFrames(uint64_t frames) { return (frames + kBlockFrames - 1) / kBlockFrames * kBlockFrames; }

Bytes Mp3OfSong() {
    const std::string mp3 = ScratchPath("song.mp3");
    // SongWav() writes the WAV on its first call, so the encoder has its input. Throwing on
    // failure also keeps MovieFile from caching a movie without sound.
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
    case Movie::Mp3FramePerBlock:
        file = Store(ScratchPath("mp3-stream.swf"),
                     Mp3FramePerBlockMovie(EncodeMp3(Music(kWavSeconds), 2, kSampleRate, 192), 20).Build(false), 0);
        break;
    case Movie::GappedAdpcm:
        file = Store(ScratchPath("gapped.swf"), GappedAdpcmStreamMovie(Music(kMovieSeconds)).Build(false), frames);
        break;
    case Movie::Cartoon:
        file = Store(ScratchPath("cartoon.swf"), CartoonMovie(Music(kWavSeconds), Mp3OfSong(), kWavSeconds * kSampleRate).Build(false), 0);
        break;
    case Movie::Crowd:
    case Movie::CrowdAtOnce:
        file = Store(ScratchPath(movie == Movie::Crowd ? "crowd.swf" : "crowd-at-once.swf"),
                     CrowdMovie(Music(kWavSeconds), movie == Movie::CrowdAtOnce).Build(false), 0);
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
    // The samples are encoded once and the same tags are built three times, so the three stream
    // files differ in compression alone.
    const testsupport::SwfWriter movie = AdpcmStreamMovie(Music(kMovieSeconds), 4);
    testsupport::WriteFile(dir + "/adpcm.swf", movie.Build(false));
    testsupport::WriteFile(dir + "/adpcm-cws.swf", movie.Build(true));
    testsupport::WriteFile(dir + "/adpcm-zws.swf", movie.Build(testsupport::Compression::Lzma));
    testsupport::WriteFile(dir + "/adpcm-event.swf", AdpcmEventMovie(Music(kMovieSeconds), 4).Build(false));
    testsupport::WriteFile(dir + "/song.wav", Wav16(Music(kWavSeconds), 2, kSampleRate));
}

void WriteStreamFiles(const std::string& dir) {
    const Bytes mp3 = EncodeMp3(Music(kWavSeconds), 2, kSampleRate, 192);
    testsupport::WriteFile(dir + "/mp3-stream.swf", Mp3FramePerBlockMovie(mp3, 20).Build(false));
    testsupport::WriteFile(dir + "/mp3-stream-80.swf", Mp3FramePerBlockMovie(mp3, 80).Build(false));
    testsupport::WriteFile(dir + "/pcm-stream.swf", PcmStreamMovie(Music(kMovieSeconds)).Build(false));
}

void WriteSoundInTimeFiles(const std::string& dir) {
    testsupport::WriteFile(dir + "/gapped.swf", GappedAdpcmStreamMovie(Music(kMovieSeconds)).Build(false));
    testsupport::WriteFile(dir + "/cartoon.swf", CartoonMovie(Music(kWavSeconds), Mp3OfSong(), kWavSeconds * kSampleRate).Build(false));
    testsupport::WriteFile(dir + "/crowd.swf", CrowdMovie(Music(kWavSeconds), false).Build(false));
    testsupport::WriteFile(dir + "/crowd-at-once.swf", CrowdMovie(Music(kWavSeconds), true).Build(false));
}

void WriteSmallMovies(const std::string& dir) {
    testsupport::WriteFile(dir + "/empty-streams.swf", EmptyStreamsMovie(200000).Build(testsupport::Compression::Lzma));
    testsupport::WriteFile(dir + "/tiny-blocks.swf", TinyBlocksMovie(4000000).Build(testsupport::Compression::Lzma));
}

void WriteJobFolders(const std::string& dir) {
    const std::pair<const char*, uint32_t> folders[] = {{"jobs", 60}, {"jobs-mp3", 10}};
    for (const auto& [name, seconds] : folders) {
        const std::string folder = dir + "/" + name;
        // A folder left by an earlier run is accepted. mkdir creates a single level, so dir itself
        // must already exist.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + folder);
        // The movie is built once per folder, which makes its 40 files byte for byte the same.
        const Bytes movie = AdpcmStreamMovie(Music(seconds), 4).Build(false);
        for (int i = 1; i <= 40; ++i) {
            char file[32];
            // The name brings its own slash, and the two-digit number keeps the files in order
            // when sorted: /movie-01.swf to /movie-40.swf.
            std::snprintf(file, sizeof file, "/movie-%02d.swf", i);
            testsupport::WriteFile(folder + file, movie);
        }
    }
}

std::vector<std::vector<GameSound>> GameSet() {
    using Kind = GameSound::Kind;
    std::vector<std::vector<GameSound>> movies;
    // Small movies: one to five short effects (0.2 to 2.4 s) in the formats
    // games use for them; every fifth with an MP3 stream of music.
    const GameSound effects[] = {{Kind::AdpcmEvent, 0, testsupport::kRate22k, false},
                                 {Kind::PcmEvent, 0, testsupport::kRate11k, false},
                                 {Kind::Mp3Event, 0, testsupport::kRate22k, false},
                                 {Kind::AdpcmEvent, 0, testsupport::kRate44k, false}};
    for (int i = 0; i < 50; ++i) {
        std::vector<GameSound> sounds;
        for (int k = 0; k <= i % 5; ++k) {
            GameSound sound = effects[(i + k) % 4];
            sound.seconds = 0.2 + ((i * 7 + k * 3) % 23) / 10.0;
            sounds.push_back(sound);
        }
        if (i % 5 == 4) sounds.push_back({Kind::Mp3Stream, 20.0 + (i % 3) * 10, testsupport::kRate44k, true});
        movies.push_back(sounds);
    }
    // A few with a music stream in ADPCM and some effects.
    for (const double seconds : {12.0, 15.0, 18.0, 20.0}) {
        movies.push_back({{Kind::AdpcmStream, seconds, testsupport::kRate44k, true},
                          {Kind::AdpcmEvent, 1.0, testsupport::kRate22k, false},
                          {Kind::AdpcmEvent, 1.5, testsupport::kRate22k, false},
                          {Kind::PcmEvent, 2.0, testsupport::kRate22k, false},
                          {Kind::Mp3Event, 3.0, testsupport::kRate44k, true}});
    }
    // And the game that holds its music as 12 long sounds, 280 s in all.
    movies.insert(movies.begin() + 41, GameWithLongSounds());
    return movies;
}

std::vector<GameSound> GameWithLongSounds() {
    std::vector<GameSound> sounds;
    const double seconds[] = {46, 38, 32, 28, 25, 22, 20, 18, 16, 14, 11, 10};
    for (size_t k = 0; k < 12; ++k) {
        if (k % 3 == 2)
            sounds.push_back({GameSound::Kind::PcmEvent, seconds[k], testsupport::kRate22k, true});
        else
            sounds.push_back({GameSound::Kind::AdpcmEvent, seconds[k], testsupport::kRate44k, true});
    }
    return sounds;
}

void WriteGameFolders(const std::string& dir) {
    const std::vector<std::vector<GameSound>> set = GameSet();
    std::vector<Bytes> movies;
    for (const std::vector<GameSound>& sounds : set) movies.push_back(GameMovie(sounds).Build(false));
    const std::string games = dir + "/games";
    if (mkdir(games.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + games);
    for (int folder = 1; folder <= 6; ++folder) {
        const std::string path = games + "/f" + std::to_string(folder);
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + path);
        for (size_t i = 0; i < movies.size(); ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "/game-%02zu.swf", i + 1);
            testsupport::WriteFile(path + file, movies[i]);
        }
    }
    testsupport::WriteFile(dir + "/one-game.swf", GameMovie(GameWithLongSounds()).Build(false));
}

}  // namespace bench
