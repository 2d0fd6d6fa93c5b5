#include "platform/PaintThreads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include <QByteArray>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace {

// Two threads share the slices of a paint; more buy nothing for windows of
// this size.
constexpr int kPaintThreads = 2;
// Qt's slices keep a few buffers of 2048 pixels on the stack.
constexpr unsigned kPaintThreadStack = 512u << 10;
// What Qt says when the system refuses it a thread.
constexpr char kThreadStartFailure[] = "QThread::start:";

// While the threads start: the refusals Qt reports, and the last one's text.
std::atomic<int> refusals{0};
std::mutex reasonMutex;
QString lastRefusal;
QtMessageHandler previousHandler = nullptr;

void NoteRefusals(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtWarningMsg || type == QtCriticalMsg) && message.startsWith(QLatin1String(kThreadStartFailure))) {
        ++refusals;
        std::lock_guard lock(reasonMutex);
        lastRefusal = message;
        return;
    }
    if (previousHandler != nullptr) previousHandler(type, context, message);
}

// "QThread::start: Thread creation error (Resource temporarily unavailable)"
// gives the part in brackets.
QString ReasonOf(const QString& message) {
    const qsizetype open = message.lastIndexOf('(');
    const qsizetype close = message.lastIndexOf(')');
    if (open >= 0 && close > open) return message.mid(open + 1, close - open - 1);
    return message;
}

void* DoNothing(void*) { return nullptr; }

// 0 when a thread with the pool's stack starts now (it ends at once), else
// the system's error.
int TryThread() {
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0) return error;
    error = pthread_attr_setstacksize(&attributes, kPaintThreadStack);
    pthread_t thread{};
    if (error == 0) error = pthread_create(&thread, &attributes, DoNothing, nullptr);
    pthread_attr_destroy(&attributes);
    if (error == 0) pthread_join(thread, nullptr);
    return error;
}

}  // namespace

int PaintThreadCount() { return std::clamp(QThread::idealThreadCount(), 1, kPaintThreads); }

bool KeepPaintThreads(QString* reason) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int wanted = PaintThreadCount();
    pool->setStackSize(kPaintThreadStack);
    pool->setExpiryTimeout(-1);  // never ended for being idle, never started again

    // A pool thread the system refuses is lost to the pool for good: its
    // task never runs and the pool waits for it when the program ends. So
    // each is first tried as a thread of the same stack that ends at once,
    // and the pool gets no more threads than those tries gave.
    int count = 0;
    int refusal = 0;
    while (count < wanted && (refusal = TryThread()) == 0) ++count;
    if (count == 0) {
        if (reason != nullptr) *reason = QString::fromLocal8Bit(std::strerror(refusal));
        return false;
    }
    pool->setMaxThreadCount(count);

    // One task a thread, each held until all have started, so that each
    // takes a thread of its own.
    refusals = 0;
    previousHandler = qInstallMessageHandler(NoteRefusals);
    QSemaphore started, go;
    for (int i = 0; i < count; ++i)
        pool->start([&started, &go] {
            started.release();
            go.acquire();
        });
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    const int running = count - refusals.load();
    started.acquire(std::max(running, 0));
    go.release(count);
    // The tasks hold references to the semaphores: each lets go of them
    // before its thread is idle again.
    while (pool->activeThreadCount() > count - running) QThread::yieldCurrentThread();

    if (running > 0) return true;
    if (reason != nullptr) {
        std::lock_guard lock(reasonMutex);
        *reason = ReasonOf(lastRefusal);
    }
    return false;
}
