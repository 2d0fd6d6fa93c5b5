// The waveform of a ten-minute sound (its file opened and decoded to the end,
// ScanWaveform), against the same file read by others in the same
// iterations, taking turns (the order alternating) so that both meet the
// same state of a shared machine:
//   - an MP3 file against `mpg123 -q -w /dev/null FILE`, which decodes it with
//     the same library: ratio is ours over mpg123's (target <= 1.2);
//   - a 16-bit WAV file against reading its bytes (read() of 1 MiB pieces,
//     nothing done with them): ratio is ours over the read's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "audio/SoundDecoder.h"
#include "audio/Waveform.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds of our waveform of the file; negative when it fails.
double TimeWaveform(const std::string& path, size_t* parts) {
    const auto start = Clock::now();
    const auto decoder = OpenSoundFile(path);
    WaveformPeaks peaks;
    if (decoder == nullptr || !ScanWaveform(*decoder, peaks)) return -1;
    const double seconds = Since(start);
    *parts = peaks.parts;
    return seconds;
}

// Seconds of mpg123 decoding the file to /dev/null; negative when it fails.
double TimeMpg123(const std::string& path) {
    const char* const argv[] = {"mpg123", "-q", "-w", "/dev/null", path.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ok = posix_spawnp(&pid, "mpg123", &actions, nullptr, const_cast<char**>(argv), environ) == 0 &&
                    waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = Since(start);
    posix_spawn_file_actions_destroy(&actions);
    return ok ? seconds : -1;
}

// Seconds of reading the file's bytes; negative when it fails.
double TimeRead(const std::string& path) {
    const auto start = Clock::now();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    std::vector<char> buffer(1 << 20);
    ssize_t got = 0;
    while ((got = read(fd, buffer.data(), buffer.size())) > 0) benchmark::DoNotOptimize(buffer.data());
    close(fd);
    return got < 0 ? -1 : Since(start);
}

void RunAgainst(benchmark::State& state, const bench::BenchFile& file, double (*other)(const std::string&),
                const char* otherName) {
    double ours = 0, theirs = 0;
    size_t parts = 0;
    static bool otherFirst = false;  // alternates across iterations and benchmarks
    for (auto _ : state) {
        double seconds = 0, otherSeconds = 0;
        if (otherFirst) otherSeconds = other(file.path);
        seconds = TimeWaveform(file.path, &parts);
        if (!otherFirst) otherSeconds = other(file.path);
        otherFirst = !otherFirst;
        if (seconds < 0 || otherSeconds < 0) {
            state.SkipWithError(seconds < 0 ? "the waveform failed" : (std::string(otherName) + " failed").c_str());
            break;
        }
        state.SetIterationTime(seconds);
        ours += seconds;
        theirs += otherSeconds;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
    state.counters[std::string(otherName) + "_ms"] = iterations > 0 ? theirs / iterations * 1000 : 0;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["parts"] = static_cast<double>(parts);
}

void BM_WaveformMp3(benchmark::State& state) {
    RunAgainst(state, bench::SoundFile(bench::Sound::Mp3), TimeMpg123, "mpg123");
}
BENCHMARK(BM_WaveformMp3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_WaveformWav(benchmark::State& state) {
    RunAgainst(state, bench::SoundFile(bench::Sound::Wav), TimeRead, "read");
}
BENCHMARK(BM_WaveformWav)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
