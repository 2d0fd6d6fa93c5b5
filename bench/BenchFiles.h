#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The files the benchmarks run on, made on first use with the project's
// writers in one temporary folder that lives as long as the process.
enum class Movie { Adpcm, AdpcmCompressed, Pcm16, Mp3 };

inline constexpr uint32_t kMovieSeconds = 600;  // ten minutes
inline constexpr uint32_t kWavSeconds = 60;

struct BenchFile {
    std::string path;
    uint64_t bytes = 0;   // size on disk
    uint64_t frames = 0;  // sample frames of its sound
};

const BenchFile& MovieFile(Movie movie);
const BenchFile& SongWav();  // 60 s, 44.1 kHz, 16-bit stereo
std::string ScratchPath(const std::string& name);

// Writes the files that compare.sh times into dir: adpcm.swf, adpcm-cws.swf
// (ten minutes each) and song.wav (one minute).
void WriteComparisonFiles(const std::string& dir);

}  // namespace bench
