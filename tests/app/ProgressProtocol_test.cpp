// The progress protocol as the batches run it (no observer): the units' work
// on one worker in order, or on several at once, each unit taken in on the
// window's thread after its work, Cancel stopping every worker after its unit
// in hand.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/ProgressDlg.h"
#include "app/ProgressProtocol.h"
#include "platform/Messages.h"
#include "support/Conditions.h"

namespace {

using testsupport::Conditions;

class ProgressProtocolTest : public testing::Test {
protected:
    void SetUp() override {
        owner.setGeometry(100, 100, 627, 525);
        owner.show();
    }

    // Lets the progress window's close request and deletion happen.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget owner;
};

TEST_F(ProgressProtocolTest, EveryUnitIsWorkedOnTheWorkerAndTakenInInOrderAfterItsWork) {
    constexpr int kUnits = 5000;
    std::vector<int> results(kUnits, -1);
    std::vector<int> takenIn;
    std::atomic<int> workedOnWindowThread{0};
    std::atomic<int> nextWork{0};
    std::atomic<bool> outOfOrder{false};
    const QThread* windowThread = QThread::currentThread();
    bool doneOffThread = false;
    bool ownerEnabledDuring = false;

    ProgressJob job;
    job.textFormat = QStringLiteral("单元 %d 共 %d...");
    job.count = kUnits;
    job.work = [&](int i, IBatchWork&) {
        if (QThread::currentThread() == windowThread) ++workedOnWindowThread;
        if (nextWork.exchange(i + 1) != i) outOfOrder = true;
        results[static_cast<size_t>(i)] = i * 3;
    };
    job.done = [&](int i, UnitEnd) {
        doneOffThread = doneOffThread || QThread::currentThread() != windowThread;
        ownerEnabledDuring = ownerEnabledDuring || owner.isEnabled();
        EXPECT_EQ(results[static_cast<size_t>(i)], i * 3);  // its work has run
        takenIn.push_back(i);
    };
    EXPECT_EQ(RunProgressJob(&owner, nullptr, job), kUnits);

    EXPECT_EQ(workedOnWindowThread, 0);
    EXPECT_FALSE(outOfOrder);
    EXPECT_FALSE(doneOffThread);
    EXPECT_FALSE(ownerEnabledDuring);
    ASSERT_EQ(takenIn.size(), static_cast<size_t>(kUnits));
    for (int i = 0; i < kUnits; ++i) ASSERT_EQ(takenIn[static_cast<size_t>(i)], i);
    EXPECT_TRUE(owner.isEnabled());
    Settle();
    EXPECT_EQ(owner.findChild<CProgressDlg*>(), nullptr);
}

// Cancel pressed while the second of five units runs: the window handles the
// click during that unit, the unit completes and is taken in, no other starts.
TEST_F(ProgressProtocolTest, CancelDuringAUnitLetsItFinishAndStartsNoOther) {
    std::atomic<int> started{0};
    std::atomic<bool> clicked{false};
    std::vector<int> takenIn;

    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* progress = owner.findChild<CProgressDlg*>();
        // Once the window shows the second unit as the one in hand.
        if (progress == nullptr || progress->m_text.text() != QStringLiteral("单元 2 共 5...") || clicked) return;
        QTest::mouseClick(&progress->m_cancelButton, Qt::LeftButton);
        clicked = true;
    });
    clicker.start(0);

    ProgressJob job;
    job.textFormat = QStringLiteral("单元 %d 共 %d...");
    job.count = 5;
    job.work = [&](int i, IBatchWork&) {
        ++started;
        if (i != 1) return;
        // The second unit lasts until the click, and a while after it.
        for (int waited = 0; waited < 5000 && !clicked; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    job.done = [&](int i, UnitEnd) { takenIn.push_back(i); };
    const int ran = RunProgressJob(&owner, nullptr, job);
    clicker.stop();

    ASSERT_TRUE(clicked);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(takenIn, std::vector<int>({0, 1}));
    EXPECT_TRUE(owner.isEnabled());
    Settle();
    EXPECT_EQ(owner.findChild<CProgressDlg*>(), nullptr);
}

TEST_F(ProgressProtocolTest, AJobWithoutUnitsShowsAndClosesItsWindow) {
    ProgressJob job;
    job.textFormat = QStringLiteral("单元 %d 共 %d...");
    job.work = [](int, IBatchWork&) { ADD_FAILURE() << "no unit to work"; };
    EXPECT_EQ(RunProgressJob(&owner, nullptr, job), 0);
    EXPECT_TRUE(owner.isEnabled());
    Settle();
    EXPECT_EQ(owner.findChild<CProgressDlg*>(), nullptr);
}

// Runs fn on the window's thread, from a worker, and waits for it.
void OnWindowThread(QObject* context, const std::function<void()>& fn) {
    QMetaObject::invokeMethod(context, fn, Qt::BlockingQueuedConnection);
}

// The units in hand as the text names them: all of them up to four, past
// that the first three and "…", so that many cores still fit the line.
TEST(ProgressUnitsText, NamesTheUnitsInHandInOrderAndCutsAManyCoresList) {
    const QString format = QStringLiteral("转换 Swf 文件中 %d 共 %d...");
    const struct {
        std::vector<int> units;
        const char* text;
    } cases[] = {
        {{7}, "转换 Swf 文件中 7 共 40..."},
        {{19, 18}, "转换 Swf 文件中 18、19 共 40..."},
        {{4, 1, 3, 2}, "转换 Swf 文件中 1、2、3、4 共 40..."},
        {{17, 18, 19, 20, 21, 22, 23, 24}, "转换 Swf 文件中 17、18、19… 共 40..."},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressUnitsText(format, c.units, 40), QString::fromUtf8(c.text));
}

enum : int { kFirstStarted = 100, kSecondStarted, kSecondTakenIn, kThirdStarted, kCancelled };

// Two workers: the second unit runs while the first does, the window names
// both as in hand, and takes in each as its work returns (the second first).
TEST_F(ProgressProtocolTest, SeveralWorkersWorkUnitsAtOnceAndEachIsTakenInAsItEnds) {
    Conditions conditions;
    std::vector<std::thread::id> threads(6);
    std::vector<int> takenIn;
    QString bothShown;
    int barWithBoth = -1;
    ProgressJob job;
    job.textFormat = QStringLiteral("单元 %d 共 %d...");
    job.count = 6;
    job.workers = 2;
    job.work = [&](int i, IBatchWork&) {
        threads[static_cast<size_t>(i)] = std::this_thread::get_id();
        if (i == 0) {
            EXPECT_TRUE(conditions.WaitFor(kSecondTakenIn));
        }
        if (i != 1) return;
        // The window shows both units in hand at its next round of events.
        for (int round = 0; round < 1000 && bothShown != QStringLiteral("单元 1、2 共 6..."); ++round) {
            OnWindowThread(&owner, [&] {
                if (auto* progress = owner.findChild<CProgressDlg*>()) {
                    bothShown = progress->m_text.text();
                    barWithBoth = progress->m_progress.GetPos();
                }
            });
        }
    };
    job.done = [&](int i, UnitEnd) {
        takenIn.push_back(i);
        if (i == 1) conditions.Set(kSecondTakenIn);
    };
    EXPECT_EQ(RunProgressJob(&owner, nullptr, job), 6);

    EXPECT_EQ(bothShown, QStringLiteral("单元 1、2 共 6..."));
    EXPECT_EQ(barWithBoth, 1);  // none done yet: the bar counts one in hand, not both
    EXPECT_NE(threads[0], threads[1]);
    ASSERT_EQ(takenIn.size(), 6u);
    EXPECT_EQ(takenIn.front(), 1);  // the first unit was still at work
    std::sort(takenIn.begin(), takenIn.end());
    EXPECT_EQ(takenIn, std::vector<int>({0, 1, 2, 3, 4, 5}));
    Settle();
    EXPECT_EQ(owner.findChild<CProgressDlg*>(), nullptr);
}

// Units of a chain wait for the one before them; the others go past them.
// Here unit 0 lasts until unit 2 has started, which a second worker can do
// only by passing over unit 1, chained to unit 0.
TEST_F(ProgressProtocolTest, AChainedUnitStartsOnceTheOneBeforeItHasFinished) {
    Conditions conditions;
    std::atomic<bool> firstFinished{false};
    bool secondAfterFirst = false;
    ProgressJob job;
    job.textFormat = QStringLiteral("单元 %d 共 %d...");
    job.count = 3;
    job.workers = 2;
    job.chains = {{0, 1}, {2}};
    job.work = [&](int i, IBatchWork&) {
        if (i == 0) {
            EXPECT_TRUE(conditions.WaitFor(kThirdStarted));
            firstFinished = true;
        } else if (i == 1) {
            secondAfterFirst = firstFinished;
        } else {
            conditions.Set(kThirdStarted);
        }
    };
    EXPECT_EQ(RunProgressJob(&owner, nullptr, job), 3);
    EXPECT_TRUE(secondAfterFirst);
}

// Cancel while two workers each have a unit in hand: both units complete and
// are taken in, and no other unit starts.
TEST_F(ProgressProtocolTest, CancelStopsEveryWorkerAfterItsUnitInHand) {
    Conditions conditions;
    std::atomic<int> started{0};
    std::vector<int> takenIn;
    ProgressJob job;
    job.textFormat = QStringLiteral("单元 %d 共 %d...");
    job.count = 6;
    job.workers = 2;
    job.work = [&](int i, IBatchWork&) {
        ++started;
        if (i == 0) {
            conditions.Set(kFirstStarted);
            EXPECT_TRUE(conditions.WaitFor(kCancelled));
        } else if (i == 1) {
            EXPECT_TRUE(conditions.WaitFor(kFirstStarted));
            OnWindowThread(&owner, [&] {
                auto* progress = owner.findChild<CProgressDlg*>();
                ASSERT_NE(progress, nullptr);
                QTest::mouseClick(&progress->m_cancelButton, Qt::LeftButton);
            });
            conditions.Set(kCancelled);
        }
    };
    job.done = [&](int i, UnitEnd) { takenIn.push_back(i); };
    EXPECT_EQ(RunProgressJob(&owner, nullptr, job), 2);

    EXPECT_EQ(started, 2);
    std::sort(takenIn.begin(), takenIn.end());
    EXPECT_EQ(takenIn, std::vector<int>({0, 1}));
    EXPECT_TRUE(owner.isEnabled());
    Settle();
    EXPECT_EQ(owner.findChild<CProgressDlg*>(), nullptr);
}

}  // namespace
