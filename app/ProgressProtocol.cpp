#include "app/ProgressProtocol.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <queue>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/ProgressDlg.h"
#include "files/Threads.h"
#include "platform/Messages.h"

namespace {

ProgressObserver progressObserver;

// Below this a task's wait goes unnoticed; above it the windows must repaint.
constexpr std::chrono::milliseconds kQuietWait{10};
// While a job runs, the user-interface thread takes in the finished units
// and handles its events this often: often enough for painting and Cancel,
// and seldom enough that a batch of thousands of tiny units does not spend
// its time repainting.
constexpr std::chrono::milliseconds kPumpInterval{15};
// Finished units are taken in until the events are due; the clock is read
// after every so many of them.
constexpr int kUnitsBetweenClockReads = 16;
// The most units in hand the text names one by one.
constexpr qsizetype kMostUnitsNamed = 4;

// The window's workers take the system's stack: a window is not run under
// the tight limits a cluster's batch job may be.
constexpr size_t kDefaultStack = 0;

// Threads that run the tasks handed to them; they live as long as the
// program, so a batch pays no thread start. A job that asks for more threads
// than there are starts new ones; one the system cannot start (no memory for
// its stack, a limit on threads) means fewer.
class WorkerThreads {
public:
    ~WorkerThreads() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        threads_.clear();  // each joins as it goes
    }

    // Makes sure count threads are there, as far as the system lets them
    // start, and returns how many may run a task (0 when none could start).
    int Reserve(int count) {
        std::lock_guard lock(mutex_);
        while (static_cast<int>(threads_.size()) < count) {
            CThread thread;
            const int index = static_cast<int>(threads_.size());
            try {
                threads_.reserve(threads_.size() + 1);
            } catch (const std::bad_alloc&) {
                break;
            }
            if (thread.Start([this, index] { Loop(index); }, kDefaultStack) != 0) break;
            threads_.push_back(std::move(thread));
        }
        return std::min(count, static_cast<int>(threads_.size()));
    }

    // Has count threads (as many as Reserve gave) run task(worker), worker
    // from 0, and returns at once. The threads are idle.
    void Start(int count, std::function<void(int)> task) {
        std::lock_guard lock(mutex_);
        task_ = std::move(task);
        assigned_ = count;
        running_ = count;
        ++generation_;
        wake_.notify_all();
    }

    // Waits until every thread handed the task has returned from it.
    void Join() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return running_ == 0; });
        task_ = nullptr;
    }

private:
    void Loop(int index) {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && index < assigned_); });
            if (stopping_) return;
            seen = generation_;
            const std::function<void(int)> task = task_;
            lock.unlock();
            task(index);
            lock.lock();
            if (--running_ == 0) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void(int)> task_;
    uint64_t generation_ = 0;  // one more for every task handed over
    int assigned_ = 0;         // threads 0 .. assigned_ - 1 run the last task
    int running_ = 0;          // of those, the ones that have not returned
    bool stopping_ = false;
    std::vector<CThread> threads_;
};

WorkerThreads& Workers() {
    static WorkerThreads workers;
    return workers;
}

// What the user-interface thread and the workers share while a job runs.
struct UnitRun {
    std::mutex mutex;
    std::condition_variable leave;    // workers wait here: for a unit that may start, or for the observer
    std::condition_variable changed;  // the user-interface thread waits here
    std::vector<int> nextInChain;     // the unit that waits for each, or -1
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;  // units that may start
    int taken = 0;                    // units a worker has taken (or the window, with no worker)
    std::vector<int> announced;       // with an observer: units taken and not yet shown to it
    // With an observer, whether each unit taken may start: not yet decided,
    // seen by the observer (it starts), or not shown for a Cancel (it does not).
    enum Leave : char { kUndecided, kGo, kNoGo };
    std::vector<char> leaveOf;
    std::vector<int> inHand;          // units started and not finished
    std::vector<int> finished;        // units whose work has returned, in that order (finishedCount of them)
    int finishedCount = 0;
    int working = 0;                  // workers still in the job
    bool stop = false;                // Cancel: no unit starts any more
    const bool stepwise;              // an observer sees each unit before it starts

    UnitRun(const ProgressJob& job, bool observed)
        : nextInChain(static_cast<size_t>(job.count), -1), stepwise(observed) {
        std::vector<char> waits(static_cast<size_t>(job.count), 0);
        for (const std::vector<size_t>& chain : job.chains) {
            for (size_t i = 1; i < chain.size(); ++i) {
                nextInChain[chain[i - 1]] = static_cast<int>(chain[i]);
                waits[chain[i]] = 1;
            }
        }
        for (int unit = 0; unit < job.count; ++unit)
            if (!waits[static_cast<size_t>(unit)]) ready.push(unit);
        if (stepwise) leaveOf.assign(static_cast<size_t>(job.count), kUndecided);
        finished.resize(static_cast<size_t>(job.count));
    }

    // The next unit that may start, or -1 when none is left for this job;
    // waits while the only ones left wait for a unit in hand.
    int Take(std::unique_lock<std::mutex>& lock, int count) {
        leave.wait(lock, [&] { return stop || !ready.empty() || taken == count; });
        if (stop || ready.empty()) return -1;
        const int unit = ready.top();
        ready.pop();
        ++taken;
        return unit;
    }

    void Start(int unit) { inHand.push_back(unit); }

    void Finish(int unit) {
        inHand.erase(std::find(inHand.begin(), inHand.end(), unit));
        finished[static_cast<size_t>(finishedCount++)] = unit;
        if (const int next = nextInChain[static_cast<size_t>(unit)]; next >= 0) ready.push(next);
        leave.notify_all();
        // Without an observer the window takes finished units in when its
        // events are due: waking it for each would cost a batch of many
        // short units a thread switch apiece.
        if (stepwise) changed.notify_one();
    }
};

// A worker's side of a job: units as they may start, until none is left or
// Cancel. With an observer each unit waits until the observer has seen it.
void WorkUnits(UnitRun& run, const ProgressJob& job, bool stepwise, int worker) {
    for (;;) {
        int unit = -1;
        {
            std::unique_lock lock(run.mutex);
            unit = run.Take(lock, job.count);
            if (unit >= 0 && stepwise) {
                // Cancel itself does not end this wait: the unit the
                // observer is being shown still starts.
                run.announced.push_back(unit);
                run.changed.notify_one();
                char& leave = run.leaveOf[static_cast<size_t>(unit)];
                run.leave.wait(lock, [&leave] { return leave != UnitRun::kUndecided; });
                if (leave == UnitRun::kNoGo) unit = -1;
            } else if (unit >= 0) {
                run.Start(unit);
            }
            if (unit < 0) break;
        }
        job.work(unit, worker);
        std::lock_guard lock(run.mutex);
        run.Finish(unit);
    }
    std::lock_guard lock(run.mutex);
    --run.working;
    run.changed.notify_one();
}

// The text for the units in hand (numbers from 1): the format with the first
// "%d" standing for them all and the second for the count. Past
// kMostUnitsNamed units in hand the first few stand for them, then "…", so
// that the text fits its line on a machine of many cores.
QString UnitsText(const QString& format, std::vector<int> units, int count) {
    std::sort(units.begin(), units.end());
    QStringList numbers;
    for (const int unit : units) {
        if (units.size() > static_cast<size_t>(kMostUnitsNamed) && numbers.size() == kMostUnitsNamed - 1) {
            numbers.back() += QStringLiteral("…");
            break;
        }
        numbers << QString::number(unit);
    }
    const QString list = numbers.join(QCoreApplication::translate("CProgressDlg", "、"));
    QString text = format;
    const qsizetype first = text.indexOf(QLatin1String("%d"));
    if (first >= 0) text.replace(first, 2, list);
    const qsizetype second = text.indexOf(QLatin1String("%d"), first >= 0 ? first + list.size() : 0);
    if (second >= 0) text.replace(second, 2, QString::number(count));
    return text;
}

}  // namespace

QString ProgressUnitsText(const QString& format, const std::vector<int>& units, int count) {
    return UnitsText(format, units, count);
}

void RunResponsively(const std::function<void()>& task) {
    if (Workers().Reserve(1) == 0) {
        task();
        return;
    }
    QEventLoop loop;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    Workers().Start(1, [&](int) {
        task();
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A task that ends within a frame's time is simply waited for; a longer
    // one has the user-interface thread handle events (paint, Cancel) until
    // it has finished.
    bool quiet = false;
    {
        std::unique_lock lock(mutex);
        quiet = finished.wait_for(lock, kQuietWait, [&] { return done; });
    }
    if (!quiet) loop.exec(QEventLoop::AllEvents);  // a quit posted before exec starts is still seen
    Workers().Join();
}

CProgressDlg* ShowProgress(QWidget* owner, const QString& text) {
    auto* progress = new CProgressDlg(owner);
    progress->m_text.setText(text);
    progress->Show();
    PumpMessages();
    return progress;
}

int RunProgressJob(QWidget* owner, CProgressDlg* progress, const ProgressJob& job) {
    owner->setEnabled(false);
    if (progress == nullptr) {
        progress = new CProgressDlg(owner);
        progress->Show();
    }
    // The window deletes itself once closed; nothing here touches it after that.
    const QPointer<CProgressDlg> window(progress);
    progress->m_progress.SetRange32(0, job.count);
    progress->m_progress.SetStep(1);
    progress->m_progress.SetPos(0);
    progress->show();
    PumpMessages();

    // The bar counts the units done and one in hand, as it does with one
    // worker, however many are in hand at once.
    const auto showUnits = [&](const std::vector<int>& inHand, int done) {
        if (!window || window->m_cancelled == 1 || inHand.empty()) return;  // "cancelling" stays
        std::vector<int> numbers;
        for (const int unit : inHand) numbers.push_back(unit + 1);
        const bool several = numbers.size() > 1 && !job.textFormatSeveral.isEmpty();
        window->m_text.setText(UnitsText(several ? job.textFormatSeveral : job.textFormat, numbers, job.count));
        window->m_progress.SetPos(std::min(done + 1, job.count));
    };

    // With an observer each unit waits for it; otherwise the workers run
    // through the units and the window takes them in as they finish.
    const bool stepwise = static_cast<bool>(progressObserver);
    UnitRun run(job, stepwise);
    const int workers = job.count > 0 ? Workers().Reserve(std::clamp(job.workers, 1, job.count)) : 0;
    // No thread to work on: the window works the units itself, one between
    // two rounds of its events.
    const bool workHere = job.count > 0 && workers == 0;
    run.working = workers;
    // Cancel stops the workers at once: none takes another unit, whatever
    // this thread is doing when the window is told.
    const QMetaObject::Connection stopOnCancel = QObject::connect(progress, &CProgressDlg::Cancelled, [&run] {
        std::lock_guard lock(run.mutex);
        run.stop = true;
        run.leave.notify_all();
    });
    if (workers > 0) Workers().Start(workers, [&run, &job, stepwise](int worker) { WorkUnits(run, job, stepwise, worker); });

    int takenIn = 0;  // units whose done has run
    bool stopping = false;
    auto pumpDue = std::chrono::steady_clock::now() + kPumpInterval;
    for (;;) {
        int finished = 0;
        bool ended = false;
        std::vector<int> announced, inHand;
        {
            std::lock_guard lock(run.mutex);
            finished = run.finishedCount;
            ended = workHere ? (run.stop || run.taken == job.count) : run.working == 0;
            announced.swap(run.announced);
            inHand = run.inHand;
        }

        // Take in what has finished, as long as the events are not due (all
        // of it before the observer sees the next unit).
        for (int n = 1; takenIn < finished; ++n) {
            if (job.done) job.done(run.finished[static_cast<size_t>(takenIn)]);
            ++takenIn;
            if (!stepwise && n % kUnitsBetweenClockReads == 0 && std::chrono::steady_clock::now() >= pumpDue) break;
        }

        // The units taken show as they start, one by one to the observer,
        // which may cancel: the unit it was shown still runs, no later one.
        const auto observe = [&](int unit) {
            if (!stopping) {
                std::vector<int> shown = inHand;
                shown.push_back(unit);
                showUnits(shown, finished);
                if (window) progressObserver(*window, unit + 1);
            }
            std::lock_guard lock(run.mutex);
            run.leaveOf[static_cast<size_t>(unit)] = stopping ? UnitRun::kNoGo : UnitRun::kGo;
            if (!stopping) {
                run.Start(unit);
                inHand = run.inHand;
            }
            run.leave.notify_all();
            if (!stopping && (!window || window->m_cancelled == 1)) {
                stopping = true;
                run.stop = true;
            }
        };
        for (const int unit : announced) observe(unit);

        if (workHere && !stopping && takenIn == finished) {
            int unit = -1;
            {
                std::unique_lock lock(run.mutex);
                unit = run.Take(lock, job.count);
                if (unit >= 0 && !stepwise) run.Start(unit);
            }
            if (unit >= 0) {
                if (stepwise)
                    observe(unit);
                else
                    showUnits({unit}, finished);
                job.work(unit, 0);
                std::lock_guard lock(run.mutex);
                run.Finish(unit);
            }
            pumpDue = std::chrono::steady_clock::now();  // the events wait no longer than one unit
        }
        const bool allIn = ended && takenIn == finished;

        if (allIn || std::chrono::steady_clock::now() >= pumpDue) {
            if (!stepwise && !stopping) showUnits(inHand, finished);
            PumpMessages();
            pumpDue = std::chrono::steady_clock::now() + kPumpInterval;
        }
        if (allIn) break;
        if (!stopping && (!window || window->m_cancelled == 1)) {
            // The units in hand complete: those the workers have started, or
            // those the observer was shown.
            stopping = true;
            std::lock_guard lock(run.mutex);
            run.stop = true;
            run.leave.notify_all();
        }

        // Nothing to take in or to show: the workers are waited for until
        // the events are due.
        if (!workHere) {
            std::unique_lock lock(run.mutex);
            run.changed.wait_until(lock, pumpDue, [&run, takenIn] {
                return run.working == 0 || !run.announced.empty() || (run.stepwise && run.finishedCount > takenIn);
            });
        }
    }
    if (workers > 0) Workers().Join();
    QObject::disconnect(stopOnCancel);

    if (window) window->PostClose();
    owner->setEnabled(true);
    return takenIn;
}

void SetProgressObserver(ProgressObserver observer) { progressObserver = std::move(observer); }
