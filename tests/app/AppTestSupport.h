#pragma once
// What the window tests share: movies with a given number of sounds, the
// texts of a list, and a main window with scripted dialogs and shell.
#include <functional>
#include <ostream>
#include <string>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ProgressDlg.h"
#include "app/Resource.h"
#include "app/ProgressProtocol.h"
#include "app/SonfexDlg.h"
#include "platform/FileHelpers.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ScriptedShell.h"
#include "support/StepwiseRunner.h"
#include "support/SwfWriter.h"
#include "support/WavWriter.h"

// Texts print as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace apptest {

// A movie whose main timeline holds `sounds` uncompressed 16-bit mono event
// sounds of 2000 frames at 11025 Hz; each becomes one WAV file. A few frames
// follow, so that even a movie without sounds is long enough to be probed.
inline void WriteMovie(const std::string& path, int sounds, bool compressed = false) {
    testsupport::SwfWriter writer;
    for (int i = 0; i < 4; ++i) writer.Tag(testsupport::kTagShowFrame, {});
    for (int i = 0; i < sounds; ++i) {
        const uint8_t flags = testsupport::SoundFlags(testsupport::kFormatRaw, testsupport::kRate11k, true, false);
        writer.Tag(testsupport::kTagDefineSound,
                   testsupport::DefineSoundBody(static_cast<uint16_t>(i + 1), flags, 2000,
                                                testsupport::SinePcm16(2000, 1, 11025, 300.0 + 100 * i)));
    }
    writer.End().WriteTo(path, compressed);
}

inline QStringList ColumnTexts(const CSortListCtrl& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.GetItemCount(); ++row) texts << list.GetItemText(row, column);
    return texts;
}

// The progress window of the batch that runs now (one closed before it may
// not be deleted yet).
inline CProgressDlg* ShownProgress(const QWidget& owner) {
    for (CProgressDlg* progress : owner.findChildren<CProgressDlg*>())
        if (progress->isVisible()) return progress;
    return nullptr;
}

// A click on a check box itself: a short text leaves the middle of its control empty.
inline void ClickBox(QCheckBox& box) { QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2)); }

// The names of the files in a folder, hidden ones too, in name order.
inline QStringList FilesIn(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

inline void SelectRows(CSortListCtrl& list, std::initializer_list<int> rows) {
    list.clearSelection();
    for (int row : rows) list.topLevelItem(row)->setSelected(true);
    if (rows.size() > 0) list.setCurrentItem(list.topLevelItem(*rows.begin()), 0, QItemSelectionModel::NoUpdate);
}

// A shown main window with no stored options, its dialogs and shell scripted,
// converting one movie or file at a time.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        QSettings("Quillmark", "Sonfex").clear();
        dlg = std::make_unique<CSonfexDlg>();
        dlg->m_options.AutoWave2Mp3 = 0;  // WAV files unless a test asks for MP3
        dlg->m_workers = 1;               // one movie at a time unless a test asks for more
        dlg->show();
    }
    void TearDown() override {
        SetBatchRunner(nullptr);
        dlg.reset();
        QSettings("Quillmark", "Sonfex").clear();
    }

    // From now on the window's batches go one unit at a time on the
    // window's thread, and act(progress, number) runs as each unit starts,
    // its text shown: number counts from 1, as the progress window does.
    // The test may cancel there; that unit still runs.
    void StepThroughUnits(std::function<void(CProgressDlg& progress, int number)> act,
                          testsupport::StepwiseRunner::Order order = testsupport::StepwiseRunner::Order::kLowestFirst) {
        stepwise.SetOrder(order);
        stepwise.AtUnit([this, act](size_t unit) {
            CProgressDlg* progress = ShownProgress(*dlg);
            ASSERT_NE(progress, nullptr);
            act(*progress, static_cast<int>(unit) + 1);
        });
        SetBatchRunner(&stepwise);
    }
    // The window's batches on its own workers again.
    void StopStepping() { SetBatchRunner(nullptr); }

    std::string File(const std::string& name) const { return dir.File(name); }
    QString Path(const std::string& name) const { return PathToText(File(name)); }

    // The notes shown after a batch, in the order shown.
    QStringList Notes() const {
        QStringList notes;
        for (const ScriptedDialogs::Shown& shown : dialogs.History()) {
            if (shown.icon == MessageIcon::Information && shown.caption == QStringLiteral("Sonfex")) notes << shown.text;
        }
        return notes;
    }

    // Adds the movie and converts it alone ("转换").
    void ConvertOne(const std::string& movie) {
        ASSERT_TRUE(dlg->AddSwfFile(movie));
        SelectRows(dlg->m_swfList, {dlg->m_swfList.GetItemCount() - 1});
        dlg->OnCommand(IDC_CONVERT);
        Settle();
    }
    // The window as after a restart: a new one, the stored options taken.
    void Restart() {
        dlg = std::make_unique<CSonfexDlg>();
        dlg->m_workers = 1;
        dlg->show();
    }

    // Lets posted requests (a progress window's close) and deletions happen.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testsupport::TempDir dir;
    testsupport::StepwiseRunner stepwise;
    ScriptedDialogs dialogs;
    ScriptedShell shell;
    std::unique_ptr<CSonfexDlg> dlg;
};

}  // namespace apptest
