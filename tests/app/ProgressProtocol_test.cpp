// The progress protocol as the batches run it (no observer): the units' work
// on the worker in order, each taken in on the window's thread after its
// work, Cancel stopping the worker after the unit in hand.
#include <atomic>
#include <chrono>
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

namespace {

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
    job.work = [&](int i) {
        if (QThread::currentThread() == windowThread) ++workedOnWindowThread;
        if (nextWork.exchange(i + 1) != i) outOfOrder = true;
        results[static_cast<size_t>(i)] = i * 3;
    };
    job.done = [&](int i) {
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
    job.work = [&](int i) {
        ++started;
        if (i != 1) return;
        // The second unit lasts until the click, and a while after it.
        for (int waited = 0; waited < 5000 && !clicked; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    job.done = [&](int i) { takenIn.push_back(i); };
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
    job.work = [](int) { ADD_FAILURE() << "no unit to work"; };
    EXPECT_EQ(RunProgressJob(&owner, nullptr, job), 0);
    EXPECT_TRUE(owner.isEnabled());
    Settle();
    EXPECT_EQ(owner.findChild<CProgressDlg*>(), nullptr);
}

}  // namespace
