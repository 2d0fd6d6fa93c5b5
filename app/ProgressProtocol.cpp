#include "app/ProgressProtocol.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "app/ProgressDlg.h"
#include "platform/Messages.h"

namespace {

ProgressObserver progressObserver;

// Below this a unit's wait goes unnoticed; above it the windows must repaint.
constexpr std::chrono::milliseconds kQuietWait{10};
// Pending events are handled at most this often between short units: a batch
// of thousands of tiny units would otherwise spend its time repainting.
constexpr qint64 kPumpIntervalMs = 15;

// One thread that runs the units handed to it one at a time; it lives as long
// as the program, so a batch of many short units pays no thread start each.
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

    // Runs task on the worker. A task that ends within a frame's time is
    // simply waited for; a longer one has the user-interface thread handle
    // events (paint, Cancel) until it has finished.
    void Run(const std::function<void()>& task) {
        QEventLoop loop;
        std::unique_lock lock(mutex_);
        task_ = &task;
        loop_ = &loop;
        wake_.notify_one();
        if (!done_.wait_for(lock, kQuietWait, [this] { return task_ == nullptr; })) {
            lock.unlock();
            loop.exec(QEventLoop::AllEvents);  // a quit posted before exec starts is still seen
            lock.lock();
            done_.wait(lock, [this] { return task_ == nullptr; });
        }
        loop_ = nullptr;
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || task_ != nullptr; });
            if (stopping_) return;
            const std::function<void()>* task = task_;
            lock.unlock();
            (*task)();
            lock.lock();
            QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
            task_ = nullptr;
            done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* task_ = nullptr;
    QEventLoop* loop_ = nullptr;  // where the user-interface thread waits for the task
    bool stopping_ = false;
    std::thread thread_;
};

UnitWorker& Worker() {
    static UnitWorker worker;
    return worker;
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
    QElapsedTimer sincePump;
    sincePump.start();
    int ran = 0;
    for (int i = 0; i < job.count && window; ++i) {
        progress->m_text.setText(QString::asprintf(format.constData(), i + 1, job.count));
        progress->m_progress.StepIt();
        if (progressObserver) progressObserver(*progress, i + 1);
        RunResponsively([&job, i] { job.work(i); });
        if (job.done) job.done(i);
        ++ran;
        if (sincePump.elapsed() >= kPumpIntervalMs || i + 1 == job.count) {
            PumpMessages();
            sincePump.restart();
        }
        if (!window || progress->m_cancelled == 1) break;
    }

    if (window) window->PostClose();
    owner->setEnabled(true);
    return ran;
}

void SetProgressObserver(ProgressObserver observer) { progressObserver = std::move(observer); }
