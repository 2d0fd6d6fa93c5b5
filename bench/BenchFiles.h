#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BenchMovies.h"

namespace bench {

// The files the benchmarks run on, made on first use with the project's
// writers in one temporary folder that lives as long as the process.
enum class Movie { Adpcm, AdpcmCompressed, AdpcmLzma, AdpcmEvent, Pcm16, Mp3, Mp3FramePerBlock, GappedAdpcm, Cartoon, Crowd, CrowdAtOnce };

inline constexpr uint32_t kMovieSeconds = 600;  // ten minutes
inline constexpr uint32_t kWavSeconds = 60;

struct BenchFile {
    std::string path;
    uint64_t bytes = 0;   // size on disk
    uint64_t frames = 0;  // sample frames of its sound
};

const BenchFile& MovieFile(Movie movie);

// Ten-minute sound files (44.1 kHz stereo) for the waveform: an MP3 file (the
// one-minute song's LAME encoding ten times over) and a 16-bit WAV file.
enum class Sound { Mp3, Wav };
const BenchFile& SoundFile(Sound sound);
const BenchFile& SongWav();  // 60 s, 44.1 kHz, 16-bit stereo
std::string ScratchPath(const std::string& name);

// Writes the files that compare.sh times into dir: adpcm.swf, adpcm-cws.swf,
// adpcm-zws.swf (the same ten-minute stream), adpcm-event.swf (the same ten
// minutes as one event sound) and song.wav (one minute).
void WriteComparisonFiles(const std::string& dir);

// Writes the stream movies that compare.sh times against dd and ffmpeg:
// mp3-stream.swf (twenty minutes of 192 kbit/s MP3, one frame a block, as
// ffmpeg's SWF muxer lays it out: the one-minute song twenty times),
// mp3-stream-80.swf (the same, eighty minutes, 115 MB) and pcm-stream.swf
// (ten minutes of 44.1 kHz stereo 16-bit PCM, 7200 blocks).
void WriteStreamFiles(const std::string& dir);

// Writes the movies of sound in time that compare.sh times: gapped.swf,
// cartoon.swf, crowd.swf and crowd-at-once.swf (BenchMovies.h).
void WriteSoundInTimeFiles(const std::string& dir);

// Writes two LZMA-compressed movies that are small on disk and heavy in
// tags: empty-streams.swf (200,000 stream heads, no block) and
// tiny-blocks.swf (one stream of 4,000,000 one-byte blocks).
void WriteSmallMovies(const std::string& dir);

// Writes the folders that jobs.sh times into dir: jobs/ holds 40 movies of a
// one-minute ADPCM stream, jobs-mp3/ 40 movies of a ten-second one (to be
// converted to MP3).
void WriteJobFolders(const std::string& dir);

// The 55 movies of a folder of games, spread as real games spread their
// sounds: 50 small ones of one to five short effects (ADPCM, PCM and MP3,
// every fifth with an MP3 stream of music), four with an ADPCM music stream
// of 12 to 20 s and some effects, and one (the 42nd) that holds its music as
// 12 long sounds: GameWithLongSounds, 280 s in all, the longest 46 s, ADPCM
// at 44.1 kHz stereo and 16-bit PCM at 22 kHz stereo.
std::vector<std::vector<GameSound>> GameSet();
std::vector<GameSound> GameWithLongSounds();

// Writes games/f1 ... games/f6, each the 55 movies of GameSet (the same
// movies in six folders, as an archive holds copies), and one-game.swf, the
// game with 12 long sounds alone.
void WriteGameFolders(const std::string& dir);

}  // namespace bench
