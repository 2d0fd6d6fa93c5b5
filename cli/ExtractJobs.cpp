#include "cli/ExtractJobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "swf/ParallelExtraction.h"

namespace cli {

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
        for (size_t g; (g = next.fetch_add(1)) < groups.size();) {
            for (const size_t i : groups[g]) {
                MovieResult result;
                result.loaded = swf.ExtractSounds(movies[i], options.toMp3, options.outputFolder);
                result.loadError = swf.LoadError();
                result.loadNote = swf.LoadNote();
                result.produced = swf.Produced();
                result.unwritten = swf.Unwritten();
                result.skipped = swf.Skipped();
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
