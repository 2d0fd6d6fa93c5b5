#include "cli/ExtractJobs.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>

#include "files/PosixFiles.h"
#include "files/Threads.h"
#include "swf/ParallelExtraction.h"

namespace cli {

namespace {

// Memory each job is to have for its work (its movie image, buffers, the
// encoder): a worker is only started while there is room for that many.
constexpr size_t kRoomPerJob = 16 << 20;

bool AddressSpaceIsLimited() {
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// Worker threads, joined when this goes.
class Workers {
public:
    // Starts body on a thread of its own; 0, or why it could not be started.
    int Start(std::function<void()> body) {
        try {
            threads_.reserve(threads_.size() + 1);
        } catch (const std::bad_alloc&) {
            return ENOMEM;
        }
        CThread thread;
        const int error = thread.Start(std::move(body), kWorkerStackBytes);
        if (error == 0) threads_.push_back(std::move(thread));
        return error;
    }
    size_t Count() const { return threads_.size(); }

private:
    std::vector<CThread> threads_;
};

}  // namespace

void ExtractAll(const std::vector<std::string>& movies, const ExtractOptions& options, size_t jobs,
                const std::function<void(size_t, const MovieResult&)>& report,
                const std::function<void(size_t, size_t)>& progress,
                const std::function<void(size_t, size_t, const std::string&)>& fewerJobs) {
    std::vector<MovieResult> results(movies.size());
    std::vector<char> finished(movies.size(), 0);
    std::mutex mutex;
    std::condition_variable changed;
    const std::vector<std::vector<size_t>> groups = GroupBySoundNames(movies, options.outputFolder);
    std::atomic<size_t> next{0};
    size_t done = 0;
    size_t sounds = 0;

    // Extracts the groups not taken yet, one after the other, until none
    // is left or once is set.
    auto work = [&](bool once) {
        CSwfFile swf;  // allocates nothing until a movie is extracted
        for (size_t g; (g = next.fetch_add(1)) < groups.size();) {
            for (const size_t i : groups[g]) {
                MovieResult result = ExtractMovie(swf, movies[i], options);
                std::lock_guard<std::mutex> lock(mutex);
                sounds += result.produced.size();
                results[i] = std::move(result);
                finished[i] = 1;
                ++done;
                changed.notify_one();
            }
            if (once) return;
        }
    };

    // As many workers as the system lets this process start with room to
    // work: a thread that cannot be made, or that would leave a job too
    // little memory, means fewer of them. With none (or one job asked for),
    // this thread does the work itself between its reports.
    const size_t wanted = std::clamp<size_t>(jobs, 1, std::max<size_t>(groups.size(), 1));
    const bool limited = AddressSpaceIsLimited();
    if (limited) {
        // glibc reserves 64 MiB of address space for each thread's own
        // arena; under a limit the movies need it more.
        mallopt(M_ARENA_MAX, 1);
    }
    Workers workers;
    int whyFewer = 0;
    // One job needs no thread of its own.
    while (wanted > 1 && workers.Count() < wanted && whyFewer == 0) {
        const bool room = !limited || MemoryRoomFor(kWorkerStackBytes + (workers.Count() + 1) * kRoomPerJob);
        whyFewer = room ? workers.Start([&] { work(false); }) : ENOMEM;
    }
    // Should this thread's part end early (no memory for a report), the
    // workers stop after the movie in hand, and are waited for.
    struct StopOnUnwind {
        std::atomic<size_t>& next;
        size_t groups;
        ~StopOnUnwind() {
            if (std::uncaught_exceptions() > 0) next.store(groups);
        }
    } stopOnUnwind{next, groups.size()};
    if (whyFewer != 0 && fewerJobs) fewerJobs(std::max<size_t>(workers.Count(), 1), wanted, SystemText(whyFewer));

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
                if (workers.Count() == 0) {
                    lock.unlock();
                    work(true);
                    lock.lock();
                    continue;
                }
                changed.wait(lock);
            }
            result = std::move(results[i]);
            results[i] = MovieResult{};
        }
        report(i, result);
    }
}

}  // namespace cli
