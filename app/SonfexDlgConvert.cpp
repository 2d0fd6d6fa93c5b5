// Converting movies: the convert and convert-all commands and the batch
// that writes every movie's sounds beside it.
#include <unistd.h>

#include <QCoreApplication>

#include "app/FailureReport.h"
#include "app/ProgressProtocol.h"
#include "app/SonfexDlg.h"
#include "platform/AppTitle.h"
#include "platform/FileHelpers.h"
#include "platform/Messages.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

namespace {

// The movies a batch could not convert, each with why.
QString FailedMoviesText(const CFailureReport& failed) {
    if (failed.IsEmpty()) return {};
    return QCoreApplication::translate("CSonfexDlg", "下面的影片转换失败。\n\n", nullptr, failed.Count()) + failed.Text();
}

// The note after a batch on the sounds it passed over: the movies holding
// speech sounds, with the option that extracts them, and the movies holding
// sounds of formats no decoder knows. Empty when there were none.
QString SkippedSoundsText(const QString& speechMovies, const QString& unknownMovies) {
    QString text;
    if (!speechMovies.isEmpty()) {
        text += QCoreApplication::translate("CSonfexDlg",
                                            "下面的影片含有语音声音（Nellymoser、Speex、G.711），没有提取。\n"
                                            "在“选项”中选中“提取语音声音（Nellymoser、Speex、G.711）”，\n"
                                            "再转换一次即可提取。\n\n") +
                speechMovies;
    }
    if (!unknownMovies.isEmpty()) {
        if (!text.isEmpty()) text += '\n';
        text += QCoreApplication::translate("CSonfexDlg", "下面的影片含有无法解码的声音格式，这些声音没有提取。\n\n") +
                unknownMovies;
    }
    return text;
}

}  // namespace

void CSonfexDlg::BeginBusy() {
    if (m_busy) return;
    // Disabling the window takes the keyboard focus from its control: it goes back at the end.
    m_focusBeforeBusy = focusWidget();
    setEnabled(false);
    m_busy = true;
}

int CSonfexDlg::RunJob(CProgressDlg* progress, const ProgressJob& job) {
    BeginBusy();
    const int ran = RunProgressJob(this, progress, job);
    m_busy = false;
    if (m_focusBeforeBusy != nullptr && m_focusBeforeBusy->isEnabled())
        m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    m_focusBeforeBusy = nullptr;
    return ran;
}

void CSonfexDlg::OnConvert() {
    const int row = m_swfList.GetFirstSelectedRow();
    if (row < 0) return;
    auto* item = static_cast<SwfItem*>(m_swfList.GetRowData(row));
    if (item == nullptr) return;
    item->row = row;
    ConvertSwfItems({item});
}

void CSonfexDlg::OnConvertAll() {
    if (m_swfList.GetItemCount() == 0) return;
    CWaitCursor wait;
    for (int row = 0; row < m_swfList.GetItemCount(); ++row) {
        if (auto* item = static_cast<SwfItem*>(m_swfList.GetRowData(row))) item->row = row;
    }
    std::vector<SwfItem*> items;
    for (const auto& item : m_items) items.push_back(item.get());
    ConvertSwfItems(items);
}

// Each movie in turn: the files of its last conversion are deleted, its
// sounds extracted again, and its status written to the row it held when
// the batch began. The MP3 list shows the new files of the movie selected
// then. Sounds that could not be saved are reported once, at the end.
void CSonfexDlg::ConvertSwfItems(const std::vector<SwfItem*>& items) {
    BeginBusy();
    m_waveCount = 0;
    m_mp3List.DeleteAllRows();
    PumpMessages();
    CWaitCursor wait;

    CSwfFile swf;  // the worker's
    const int selected = m_swfList.GetFirstSelectedRow();
    const bool convertToMp3 = m_options.AutoWave2Mp3 != 0;
    swf.extractSpeech = m_options.ExtractSpeech != 0;
    CLostSounds lost;  // the sounds of every movie that did not reach the disk as they should
    CFailureReport failedMovies;
    QString speechMovies, unknownMovies;  // the movies holding sounds passed over

    // What the worker made of each movie, for the window to take in.
    struct Outcome {
        bool extracted = false;
        std::string failure;  // why not
        std::vector<SoundFileInfo> produced;
        std::vector<UnwrittenSound> unwritten;
        bool skippedSpeech = false;   // sounds passed over that the option extracts
        bool skippedUnknown = false;  // sounds of formats no decoder knows
    };
    std::vector<Outcome> outcomes(items.size());

    ProgressJob job;
    job.textFormat = tr("转换 Swf 文件中 %d 共 %d...");
    job.count = static_cast<int>(items.size());
    job.work = [&](int i) {
        for (const SoundFileInfo& record : items[i]->sounds) unlink(record.path.c_str());
        Outcome& outcome = outcomes[i];
        outcome.extracted = swf.ExtractSounds(items[i]->path, convertToMp3);
        if (!outcome.extracted) outcome.failure = swf.LoadError();
        if (outcome.extracted) {
            outcome.produced = swf.Produced();
            outcome.unwritten = swf.Unwritten();
            for (const SkippedSound& sound : swf.Skipped())
                (sound.decodable ? outcome.skippedSpeech : outcome.skippedUnknown) = true;
        }
    };
    job.done = [&](int i) {
        SwfItem* item = items[i];
        Outcome& outcome = outcomes[i];
        item->sounds.clear();
        item->failure = outcome.failure;
        if (!outcome.extracted) {
            if (item->failure.empty()) item->failure = tr("无法读取这个影片").toLocal8Bit().toStdString();
            failedMovies.Add(QString::fromLocal8Bit(item->failure), PathToText(item->path));
            SetSwfStatus(item->row, -1);
            return;
        }
        item->sounds = std::move(outcome.produced);
        for (const UnwrittenSound& sound : outcome.unwritten) lost.Add(sound);
        outcome.unwritten.clear();
        if (outcome.skippedSpeech) speechMovies += PathToText(item->path) + '\n';
        if (outcome.skippedUnknown) unknownMovies += PathToText(item->path) + '\n';
        SetSwfStatus(item->row, static_cast<int>(item->sounds.size()));
        if (item->row == selected) ShowSounds(item);
    };
    RunJob(nullptr, job);
    if (const QString text = lost.Text(); !text.isEmpty()) ShowMessage(this, text, AppTitle(), MessageIcon::Warning);
    // The note after the batch: the movies that failed, with why, then the
    // sounds passed over; a warning when anything failed.
    const QString failed = FailedMoviesText(failedMovies);
    const QString skipped = SkippedSoundsText(speechMovies, unknownMovies);
    const QString note = failed.isEmpty() || skipped.isEmpty() ? failed + skipped : failed + '\n' + skipped;
    if (!note.isEmpty())
        ShowMessage(this, note, AppTitle(), failed.isEmpty() ? MessageIcon::Information : MessageIcon::Warning);
}
