#include "app/ProgressProtocol.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <new>

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/ProgressDlg.h"
#include "platform/Messages.h"

namespace {

// While a job runs, the user-interface thread takes in the finished units
// and handles its events this often: often enough for painting and Cancel,
// and seldom enough that a batch of thousands of tiny units does not spend
// its time repainting.
constexpr std::chrono::milliseconds kPumpInterval{15};
// The bar's steps for a unit whose work says how far it has come.
constexpr int kStepsPerUnit = 100;
// The most units in hand the text names one by one.
constexpr qsizetype kMostUnitsNamed = 4;

// The window's workers take the system's stack: a window is not run under
// the tight limits a cluster's batch job may be.
constexpr size_t kDefaultStack = 0;

// The window's own runner: its threads live as long as the program, so a
// batch pays no thread start.
CBatchRunner& WindowRunner() {
    static CBatchRunner runner(kDefaultStack);
    return runner;
}

IBatchRunner* installedRunner = nullptr;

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

IBatchRunner& BatchRunner() { return installedRunner != nullptr ? *installedRunner : WindowRunner(); }

void SetBatchRunner(IBatchRunner* runner) { installedRunner = runner; }

void RunResponsively(const std::function<void()>& task) {
    BatchJob job;
    job.units = 1;
    job.interval = kPumpInterval;
    job.work = [&task](size_t, IBatchWork&) { task(); };
    // As if the task ran here: memory it runs out of is the caller's to handle.
    job.done = [](size_t, UnitEnd end) {
        if (end == UnitEnd::kOutOfMemory) throw std::bad_alloc();
    };
    // A task that ends within the interval is simply waited for.
    job.between = [](const BatchProgress& now) {
        if (!now.inHand.empty()) PumpMessages();
    };
    WindowRunner().Run(job);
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
    // Where the units say how far they have come, the bar takes steps
    // within each unit too, so a long movie moves it.
    const int steps = job.progressOf ? std::max(1, std::min(kStepsPerUnit, INT_MAX / std::max(job.count, 1))) : 1;
    progress->m_progress.SetRange32(0, job.count * steps);
    progress->m_progress.SetStep(1);
    progress->m_progress.SetPos(0);
    progress->show();
    PumpMessages();

    IBatchRunner& runner = BatchRunner();
    // Cancel stops the workers at once: none takes another unit, whatever
    // this thread is doing when the window is told.
    const QMetaObject::Connection stopOnCancel =
        QObject::connect(progress, &CProgressDlg::Cancelled, [&runner] { runner.Cancel(); });

    BatchJob batch;
    batch.units = static_cast<size_t>(std::max(job.count, 0));
    batch.chains = job.chains;
    batch.sizes = job.sizes;
    batch.unitsSplit = job.unitsSplit;
    batch.workers = static_cast<size_t>(std::max(job.workers, 1));
    batch.handback = Handback::kAsFinished;
    batch.interval = kPumpInterval;
    batch.work = [&job](size_t unit, IBatchWork& work) { job.work(static_cast<int>(unit), work); };
    batch.done = [&job](size_t unit, UnitEnd end) {
        if (job.done) job.done(static_cast<int>(unit), end);
    };
    // The bar counts the units done and one in hand, as it does with one
    // worker, however many are in hand at once; or the units done and how
    // far those in hand have come. It never goes back.
    int shown = 0;
    batch.between = [&](const BatchProgress& now) {
        if (window && window->m_cancelled == 0 && !now.inHand.empty()) {  // "cancelling" stays
            std::vector<int> numbers;
            for (const size_t unit : now.inHand) numbers.push_back(static_cast<int>(unit) + 1);
            const bool several = numbers.size() > 1 && !job.textFormatSeveral.isEmpty();
            window->m_text.setText(UnitsText(several ? job.textFormatSeveral : job.textFormat, numbers, job.count));
            int position = std::min(static_cast<int>(now.done) + 1, job.count);
            if (job.progressOf) {
                double inHand = 0;
                for (const size_t unit : now.inHand) inHand += std::clamp(job.progressOf(static_cast<int>(unit)), 0.0, 1.0);
                position = std::min(static_cast<int>((static_cast<double>(now.done) + inHand) * steps), job.count * steps);
            }
            shown = std::max(shown, position);
            window->m_progress.SetPos(shown);
        }
        PumpMessages();
        // Closed, or cancelled before the job began.
        if (!window || window->m_cancelled == 1) runner.Cancel();
    };
    const size_t ran = runner.Run(batch);
    QObject::disconnect(stopOnCancel);

    if (window) window->PostClose();
    owner->setEnabled(true);
    return static_cast<int>(ran);
}
