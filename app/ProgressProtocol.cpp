#include "app/ProgressProtocol.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "app/ProgressDlg.h"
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

// One thread that runs the tasks handed to it one at a time; it lives as long
// as the program, so a batch pays no thread start.
class UnitWorker {
public:
    UnitWorker() : thread_([this] { Loop(); }) {}

    ~UnitWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Hands task to the worker, which is idle, and returns at once.
    void Start(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        task_ = std::move(task);
        busy_ = true;
        wake_.notify_one();
    }

    // Waits until the task handed over has returned.
    void Join() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !busy_; });
    }

    // Runs task on the worker. A task that ends within a frame's time is
    // simply waited for; a longer one has the user-interface thread handle
    // events (paint, Cancel) until it has finished.
    void Run(const std::function<void()>& task) {
        QEventLoop loop;
        {
            std::lock_guard lock(mutex_);
            loop_ = &loop;
        }
        Start(task);
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, kQuietWait, [this] { return !busy_; })) {
            lock.unlock();
            loop.exec(QEventLoop::AllEvents);  // a quit posted before exec starts is still seen
            lock.lock();
            done_.wait(lock, [this] { return !busy_; });
        }
        loop_ = nullptr;
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || task_ != nullptr; });
            if (stopping_) return;
            const std::function<void()> task = std::move(task_);
            task_ = nullptr;
            lock.unlock();
            task();
            lock.lock();
            if (loop_ != nullptr) QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
            busy_ = false;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void()> task_;
    bool busy_ = false;
    QEventLoop* loop_ = nullptr;  // where the user-interface thread waits for a task of Run
    bool stopping_ = false;
    std::thread thread_;
};

UnitWorker& Worker() {
    static UnitWorker worker;
    return worker;
}

// What the user-interface thread and the worker share while a job runs.
struct UnitRun {
    std::mutex mutex;
    std::condition_variable leave;    // the worker waits here to start a unit
    std::condition_variable changed;  // the user-interface thread waits here
    int allowed = 0;                  // units the worker may start
    int started = 0;                  // units started
    int finished = 0;                 // units whose work has returned
    bool waiting = false;             // the worker waits for leave
    bool stop = false;                // Cancel: no unit starts beyond those allowed
    bool ended = false;               // the worker has left the job
};

// The worker's side of a job: the units in order, as far as it has leave.
void WorkUnits(UnitRun& run, const ProgressJob& job) {
    for (int i = 0; i < job.count; ++i) {
        {
            std::unique_lock lock(run.mutex);
            if (i >= run.allowed && !run.stop) {
                run.waiting = true;
                run.changed.notify_one();
                run.leave.wait(lock, [&run, i] { return i < run.allowed || run.stop; });
                run.waiting = false;
            }
            if (i >= run.allowed) break;  // stopped
            run.started = i + 1;
        }
        job.work(i);
        std::lock_guard lock(run.mutex);
        run.finished = i + 1;
    }
    std::lock_guard lock(run.mutex);
    run.ended = true;
    run.changed.notify_one();
}

}  // namespace

void RunResponsively(const std::function<void()>& task) { Worker().Run(task); }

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

    const QByteArray format = job.textFormat.toUtf8();
    const auto showUnit = [&](int unit) {
        if (!window || window->m_cancelled == 1) return;  // "cancelling" stays
        window->m_text.setText(QString::asprintf(format.constData(), unit, job.count));
        window->m_progress.SetPos(unit);
    };

    // With an observer the units go one at a time; otherwise the worker runs
    // through them all and the window takes them in as they finish.
    const bool stepwise = static_cast<bool>(progressObserver);
    UnitRun run;
    run.allowed = stepwise ? 0 : job.count;
    Worker().Start([&run, &job] { WorkUnits(run, job); });

    int allowed = run.allowed;
    int taken = 0;  // units whose done has run
    bool stopping = false;
    auto pumpDue = std::chrono::steady_clock::now() + kPumpInterval;
    for (;;) {
        if (stepwise && !stopping && taken == allowed && allowed < job.count) {
            showUnit(allowed + 1);
            if (window) progressObserver(*window, allowed + 1);
            std::lock_guard lock(run.mutex);
            run.allowed = ++allowed;
            run.leave.notify_one();
        }

        // Take in what has finished, as long as the events are not due.
        int finished = 0, started = 0;
        bool ended = false;
        {
            std::lock_guard lock(run.mutex);
            finished = run.finished;
            started = run.started;
            ended = run.ended;
        }
        for (int n = 1; taken < finished; ++n) {
            if (job.done) job.done(taken);
            ++taken;
            if (n % kUnitsBetweenClockReads == 0 && std::chrono::steady_clock::now() >= pumpDue) break;
        }
        const bool allIn = ended && taken == finished;

        if (allIn || std::chrono::steady_clock::now() >= pumpDue) {
            if (!stepwise && !stopping) showUnit(std::clamp(started, 1, std::max(job.count, 1)));
            PumpMessages();
            pumpDue = std::chrono::steady_clock::now() + kPumpInterval;
        }
        if (allIn) break;
        if (!stopping && (!window || window->m_cancelled == 1)) {
            // The unit in hand completes: the one the worker has started, or
            // the one the observer was shown.
            stopping = true;
            std::lock_guard lock(run.mutex);
            run.stop = true;
            if (!stepwise) run.allowed = std::min(run.allowed, run.started);
            run.leave.notify_one();
        }

        // Nothing left to take in: the worker is waited for until the events are due.
        std::unique_lock lock(run.mutex);
        if (run.finished == taken)
            run.changed.wait_until(lock, pumpDue, [&run] {
                return run.ended || (run.waiting && run.finished == run.allowed);
            });
    }
    Worker().Join();

    if (window) window->PostClose();
    owner->setEnabled(true);
    return taken;
}

void SetProgressObserver(ProgressObserver observer) { progressObserver = std::move(observer); }
