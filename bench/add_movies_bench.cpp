// The main window with many movies: adding them through the add batch
// (progress window, a probe of each movie, a row each), sorting the list by
// each column, the memory the listed movies take, and converting them all
// (many small ones, and long ones on one worker and on every core), and
// converting one movie of many long sounds, against the command line on the
// same files. Runs on the offscreen platform.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "BenchMovies.h"
#include "BenchSignal.h"
#include "app/Resource.h"
#include "app/SonfexDlg.h"
#include "swf/ParallelExtraction.h"
#include "platform/Messages.h"
#include "support/SwfWriter.h"
#include "support/WavWriter.h"

extern char** environ;

namespace {

// A folder of small movies, grown as more are asked for; every run of every
// size uses the same files (the first n of them).
class MovieFolder {
public:
    explicit MovieFolder(int sounds) : sounds_(sounds) {}

    const std::string& Path() const { return dir_.Path(); }

    std::vector<std::string> First(int count) {
        while (static_cast<int>(paths_.size()) < count) {
            const int i = static_cast<int>(paths_.size());
            testsupport::SwfWriter writer;
            writer.FrameRate(0, static_cast<uint8_t>(12 + i % 20)).FrameCount(static_cast<uint16_t>(100 + i * 7));
            for (int frame = 0; frame < 4; ++frame) writer.Tag(testsupport::kTagShowFrame, {});
            for (int s = 0; s < sounds_; ++s) {
                const uint8_t flags =
                    testsupport::SoundFlags(testsupport::kFormatRaw, testsupport::kRate11k, true, false);
                writer.Tag(testsupport::kTagDefineSound,
                           testsupport::DefineSoundBody(static_cast<uint16_t>(s + 1), flags, 2000,
                                                        testsupport::SinePcm16(2000, 1, 11025, 300.0 + 10 * (i % 50))));
            }
            const std::string path = dir_.File("movie" + std::to_string(i) + ".swf");
            writer.End().WriteTo(path);
            paths_.push_back(path);
        }
        return {paths_.begin(), paths_.begin() + count};
    }

    // Makes the first `count` movies copies of one movie instead.
    void Fill(int count, const testsupport::Bytes& movie) {
        paths_.clear();
        for (int i = 0; i < count; ++i) {
            const std::string path = dir_.File("movie" + std::to_string(i) + ".swf");
            testsupport::WriteFile(path, movie);
            paths_.push_back(path);
        }
    }

    // Removes every file but the movies (what a conversion wrote beside them).
    void RemoveOutputs() const {
        for (const std::string& name : dir_.List()) {
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".swf") != 0) unlink(dir_.File(name).c_str());
        }
    }

private:
    int sounds_;
    testsupport::TempDir dir_;
    std::vector<std::string> paths_;
};

MovieFolder& SilentMovies() {
    static MovieFolder folder(0);
    return folder;
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return 0;
}

// The longest time the window went without handling its events while it
// was measured: a timer that fires whenever events are handled notes the gaps.
class EventGaps {
public:
    EventGaps() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.restart();
        });
        m_since.start();
        m_timer.start();
    }
    double LongestMs() const { return static_cast<double>(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// A shown main window (the settings are a temporary folder's: see main).
std::unique_ptr<CSonfexDlg> NewWindow() {
    auto dlg = std::make_unique<CSonfexDlg>();
    dlg->show();
    return dlg;
}

void BM_AddSwfFiles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> paths = SilentMovies().First(count);
    double longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = NewWindow();
        state.ResumeTiming();
        EventGaps gaps;
        dlg->AddSwfFiles(paths, nullptr);
        state.PauseTiming();
        longestGap = std::max(longestGap, gaps.LongestMs());
        if (dlg->m_swfList.GetItemCount() != count) state.SkipWithError("not every movie was added");
        dlg.reset();
        state.ResumeTiming();
    }
    state.counters["movies/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["gap_ms"] = longestGap;
}
BENCHMARK(BM_AddSwfFiles)->ArgName("movies")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The memory of a window listing the movies: the process's resident size
// grows by rss_MiB when they are added; hwm_MiB is the process's peak so far
// (run this benchmark alone for a peak that is the window's).
void BM_ListedMemory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> paths = SilentMovies().First(count);
    double before = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = NewWindow();
        before = StatusMiB("VmRSS");
        dlg->AddSwfFiles(paths, nullptr);
        after = StatusMiB("VmRSS");
        dlg.reset();
        state.ResumeTiming();
    }
    state.counters["rss_MiB"] = after - before;
    state.counters["process_MiB"] = after;
    state.counters["hwm_MiB"] = StatusMiB("VmHWM");
}
BENCHMARK(BM_ListedMemory)->ArgName("movies")->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The windows the sorts share, one for each number of movies; they go before the application.
std::map<int, std::unique_ptr<CSonfexDlg>>& SortWindows() {
    static std::map<int, std::unique_ptr<CSonfexDlg>> windows;
    return windows;
}

// Sorting by each column, alternately up and down, in one window that lists the movies.
void BM_SortSwfList(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int column = static_cast<int>(state.range(1));
    std::unique_ptr<CSonfexDlg>& dlg = SortWindows()[count];
    if (dlg == nullptr) {
        dlg = NewWindow();
        dlg->AddSwfFiles(SilentMovies().First(count), nullptr);
    }
    // As a header click: the list takes the focus, sorts, and the window
    // renumbers it and repaints when it handles the list's notice.
    dlg->m_swfList.setFocus();
    bool ascending = true;
    for (auto _ : state) {
        dlg->m_swfList.SortByColumn(column, ascending);
        PumpMessages();
        ascending = !ascending;
    }
    if (dlg->m_swfList.GetItemText(count - 1, 0) != QString::number(count)) state.SkipWithError("not renumbered");
}
BENCHMARK(BM_SortSwfList)
    ->ArgNames({"movies", "column"})
    ->ArgsProduct({{10000, 100000}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Converting every movie with the convert-all command (MP3 out, as the
// window does by default), against the command line extracting the same
// files with one job: `sonfex-cli extract --mp3 --jobs 1 FOLDER`. The two take
// turns within each iteration (the order alternating), so that both meet the
// same state of this shared machine; the time is the window's, and ratio is
// the window's time over the command line's. Movies hold one small sound
// each, or none; the list is in the order of adding, or sorted by time.
MovieFolder& ConvertMovies(int sounds) {
    static std::map<int, std::unique_ptr<MovieFolder>> folders;
    auto& folder = folders[sounds];
    if (folder == nullptr) folder = std::make_unique<MovieFolder>(sounds);
    return *folder;
}

// Seconds that sonfex-cli takes to extract the folder with MP3 out and the
// jobs given; negative when it fails.
double TimeCli(const std::string& folder, int jobs = 1) {
    const std::string jobsText = std::to_string(jobs);
    const char* const argv[] = {SONFEX_CLI, "extract", "--mp3", "--jobs", jobsText.c_str(), folder.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    int status = 0;
    const bool ok = posix_spawn(&pid, SONFEX_CLI, &actions, nullptr, const_cast<char**>(argv), environ) == 0 &&
                    waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return ok ? seconds : -1;
}

void BM_ConvertAll(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    MovieFolder& movies = ConvertMovies(static_cast<int>(state.range(1)));
    const std::vector<std::string> paths = movies.First(count);
    auto dlg = NewWindow();
    dlg->m_options.AutoWave2Mp3 = 1;
    dlg->AddSwfFiles(paths, nullptr);
    if (state.range(2) != 0) {  // sorted by time: the statuses land on rows all over the list
        dlg->m_swfList.setFocus();
        dlg->m_swfList.SortByColumn(5, true);
        PumpMessages();
    }
    double window = 0, cli = 0, longestGap = 0;
    static bool cliFirst = false;  // alternates across iterations and repetitions
    for (auto _ : state) {
        if (cliFirst) {
            movies.RemoveOutputs();
            const double seconds = TimeCli(movies.Path());
            if (seconds < 0) state.SkipWithError("sonfex-cli failed");
            cli += seconds;
        }
        movies.RemoveOutputs();
        for (const auto& item : dlg->m_items) item->sounds.clear();
        EventGaps gaps;
        QElapsedTimer clock;
        clock.start();
        dlg->OnCommand(IDC_CONVERT_ALL);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        longestGap = std::max(longestGap, gaps.LongestMs());
        state.SetIterationTime(seconds);
        window += seconds;
        if (!cliFirst) {
            movies.RemoveOutputs();
            const double cliSeconds = TimeCli(movies.Path());
            if (cliSeconds < 0) state.SkipWithError("sonfex-cli failed");
            cli += cliSeconds;
        }
        cliFirst = !cliFirst;
    }
    movies.RemoveOutputs();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["movies/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["gap_ms"] = longestGap;
    state.counters["cli_ms"] = cli / iterations * 1000;
    state.counters["ratio"] = cli > 0 ? window / cli : 0;
}
BENCHMARK(BM_ConvertAll)
    ->ArgNames({"movies", "sounds", "sorted"})
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 0})
    ->Args({100000, 0, 0})
    ->Args({100000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// "转换全部" of the benchmark's long movies with MP3 on, with one worker and
// with a worker per core (the default), against the command line on the
// same files: `sonfex-cli extract --mp3 --jobs 1 FOLDER` (ratio, target on 2
// cores: at most 0.6 with a worker per core) and, with several workers, the
// same with as many jobs (jobs_ratio: the window's batch against --jobs on
// the same number of cores). 24 movies of a ten-second 44.1 kHz stereo ADPCM
// stream, the music-like signal of the other benchmarks, each encoded to
// MP3. The window and the command lines take turns within each iteration
// (the order alternating), so that all meet the same state of this shared
// machine; the time is the window's, each ratio the window's time over the
// command line's in the same iterations.
MovieFolder& LongMovies() {
    static std::unique_ptr<MovieFolder> folder;
    if (folder == nullptr) {
        folder = std::make_unique<MovieFolder>(0);
        const std::vector<int16_t> music = bench::MusicPcm16(10 * bench::kSampleRate, 2, bench::kSampleRate);
        folder->Fill(24, bench::AdpcmStreamMovie(music, 4).Build(false));
    }
    return *folder;
}

void BM_ConvertAllWorkers(benchmark::State& state) {
    MovieFolder& movies = LongMovies();
    auto dlg = NewWindow();
    dlg->m_options.AutoWave2Mp3 = 1;
    dlg->m_workers = state.range(0) == 0 ? static_cast<int>(UsableCores()) : static_cast<int>(state.range(0));
    dlg->AddSwfFiles(movies.First(24), nullptr);
    const auto timeCli = [&](int jobs) {
        movies.RemoveOutputs();
        const double seconds = TimeCli(movies.Path(), jobs);
        if (seconds < 0) state.SkipWithError("sonfex-cli failed");
        return seconds;
    };
    double window = 0, cli = 0, cliJobs = 0;
    static bool cliFirst = false;  // alternates across iterations and repetitions
    for (auto _ : state) {
        if (cliFirst) {
            cli += timeCli(1);
            if (dlg->m_workers > 1) cliJobs += timeCli(dlg->m_workers);
        }
        movies.RemoveOutputs();
        for (const auto& item : dlg->m_items) item->sounds.clear();
        QElapsedTimer clock;
        clock.start();
        dlg->OnCommand(IDC_CONVERT_ALL);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        window += seconds;
        if (dlg->m_swfList.GetItemText(23, 2) != QStringLiteral("1 声音")) state.SkipWithError("not converted");
        if (!cliFirst) {
            if (dlg->m_workers > 1) cliJobs += timeCli(dlg->m_workers);
            cli += timeCli(1);
        }
        cliFirst = !cliFirst;
    }
    movies.RemoveOutputs();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["workers"] = dlg->m_workers;
    state.counters["cli_ms"] = cli / iterations * 1000;
    state.counters["ratio"] = cli > 0 ? window / cli : 0;
    if (cliJobs > 0) state.counters["jobs_ratio"] = window / cliJobs;
}
// workers:0 stands for the window's default, a worker per core.
BENCHMARK(BM_ConvertAllWorkers)->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

// "转换" of the selected movie, the game that holds its music as 12 long
// sounds (bench::GameWithLongSounds, 280 s in all, the longest 46 s), MP3
// on, with one worker and with a worker per core (the default): its WAV
// files are encoded on every worker free. Against the command line on the
// same movie, `sonfex-cli extract --mp3 --jobs 1` (speedup: its time over
// the window's) and, with several workers, with as many jobs (jobs_ratio:
// the window's time over that one's). All take turns within each iteration
// (the order alternating); the time is the window's.
MovieFolder& LongSoundsMovie() {
    static std::unique_ptr<MovieFolder> folder;
    if (folder == nullptr) {
        folder = std::make_unique<MovieFolder>(0);
        folder->Fill(1, bench::GameMovie(bench::GameWithLongSounds()).Build(false));
    }
    return *folder;
}

void BM_ConvertOneMovie(benchmark::State& state) {
    MovieFolder& movie = LongSoundsMovie();
    auto dlg = NewWindow();
    dlg->m_options.AutoWave2Mp3 = 1;
    dlg->m_workers = state.range(0) == 0 ? static_cast<int>(UsableCores()) : static_cast<int>(state.range(0));
    dlg->AddSwfFiles(movie.First(1), nullptr);
    dlg->m_swfList.SetRowSelected(0, true);
    const auto timeCli = [&](int jobs) {
        movie.RemoveOutputs();
        const double seconds = TimeCli(movie.Path(), jobs);
        if (seconds < 0) state.SkipWithError("sonfex-cli failed");
        return seconds;
    };
    double window = 0, cli = 0, cliJobs = 0;
    static bool cliFirst = false;  // alternates across iterations and repetitions
    for (auto _ : state) {
        if (cliFirst) {
            cli += timeCli(1);
            if (dlg->m_workers > 1) cliJobs += timeCli(dlg->m_workers);
        }
        movie.RemoveOutputs();
        dlg->m_items.front()->sounds.clear();
        QElapsedTimer clock;
        clock.start();
        dlg->OnCommand(IDC_CONVERT);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        window += seconds;
        if (dlg->m_swfList.GetItemText(0, 2) != QStringLiteral("12 声音")) state.SkipWithError("not converted");
        if (!cliFirst) {
            if (dlg->m_workers > 1) cliJobs += timeCli(dlg->m_workers);
            cli += timeCli(1);
        }
        cliFirst = !cliFirst;
    }
    movie.RemoveOutputs();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["workers"] = dlg->m_workers;
    state.counters["cli_ms"] = cli / iterations * 1000;
    state.counters["speedup"] = window > 0 ? cli / window : 0;
    // One worker: as many jobs is --jobs 1 (every run has each counter, for the CSV output).
    state.counters["jobs_ratio"] = dlg->m_workers > 1 ? (cliJobs > 0 ? window / cliJobs : 0) : (cli > 0 ? window / cli : 0);
}
// workers:0 stands for the window's default, a worker per core.
BENCHMARK(BM_ConvertOneMovie)->ArgName("workers")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The user's own settings are neither read nor written.
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid()) return 2;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SortWindows().clear();
    benchmark::Shutdown();
    return 0;
}
