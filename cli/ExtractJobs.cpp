#include "cli/ExtractJobs.h"

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace cli {

size_t DefaultJobs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// The folder a movie's sounds go to, as the file system knows it (so that
// two spellings of one folder count as one), and the file name they start
// with: the movie's name without its extension, as the extraction takes it.
struct SoundNames {
    std::string folder;
    std::string stem;
};

SoundNames SoundNamesOf(const std::string& movie) {
    const std::string stem = SoundStemOf(movie);
    const size_t slash = stem.rfind('/');
    if (slash == std::string::npos) return {".", stem};
    return {stem.substr(0, slash == 0 ? 1 : slash), stem.substr(slash + 1)};
}

}  // namespace

std::vector<std::vector<size_t>> GroupBySoundNames(const std::vector<std::string>& movies,
                                                   const std::string& outputFolder) {
    std::unordered_map<std::string, std::string> canonical;  // folder as given -> as the file system knows it
    auto realFolder = [&](const std::string& folder) -> const std::string& {
        auto [at, added] = canonical.try_emplace(folder);
        if (added) {
            char* real = realpath(folder.c_str(), nullptr);
            at->second = real ? real : folder;
            free(real);
        }
        return at->second;
    };
    std::vector<std::vector<size_t>> groups;
    std::map<std::pair<std::string, std::string>, size_t> groupOf;
    for (size_t i = 0; i < movies.size(); ++i) {
        const SoundNames names = SoundNamesOf(movies[i]);
        const std::string& folder = realFolder(outputFolder.empty() ? names.folder : outputFolder);
        auto [at, added] = groupOf.try_emplace({folder, names.stem}, groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    return groups;
}

void ExtractAll(const std::vector<std::string>& movies, const ExtractOptions& options,
                const std::function<void(size_t, const MovieResult&)>& report,
                const std::function<void(size_t, size_t)>& progress) {
    std::vector<MovieResult> results(movies.size());
    std::vector<char> finished(movies.size(), 0);
    std::mutex mutex;
    std::condition_variable changed;
    const std::vector<std::vector<size_t>> groups = GroupBySoundNames(movies, options.outputFolder);
    std::atomic<size_t> next{0};
    size_t done = 0;
    size_t sounds = 0;

    auto work = [&] {
        CSwfFile swf;
        swf.extractSpeech = options.speech;
        swf.lenient = options.lenient;
        swf.extractEmbedded = options.embedded;
        for (size_t g; (g = next.fetch_add(1)) < groups.size();) {
            for (const size_t i : groups[g]) {
                MovieResult result;
                result.loaded = swf.ExtractSounds(movies[i], options.toMp3, options.outputFolder);
                result.loadError = swf.LoadError();
                result.loadNote = swf.LoadNote();
                result.produced = swf.Produced();
                result.unwritten = swf.Unwritten();
                result.skipped = swf.Skipped();
                result.embeddedMovies = swf.EmbeddedMovies();
                result.embeddedReports = swf.EmbeddedReports();
                swf.Reset();
                std::lock_guard<std::mutex> lock(mutex);
                sounds += result.produced.size();
                results[i] = std::move(result);
                finished[i] = 1;
                ++done;
                changed.notify_one();
            }
        }
    };

    const size_t workers = std::clamp<size_t>(options.jobs, 1, std::max<size_t>(groups.size(), 1));
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w) threads.emplace_back(work);

    for (size_t i = 0; i < movies.size(); ++i) {
        MovieResult result;
        {
            std::unique_lock<std::mutex> lock(mutex);
            size_t shownDone = SIZE_MAX;
            for (;;) {
                if (done != shownDone) {
                    shownDone = done;
                    const size_t soundsNow = sounds;
                    lock.unlock();
                    progress(shownDone, soundsNow);
                    lock.lock();
                    continue;
                }
                if (finished[i]) break;
                changed.wait(lock);
            }
            result = std::move(results[i]);
            results[i] = MovieResult{};
        }
        report(i, result);
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace cli
