// Converting movies: the convert and convert-all commands and the batch
// that writes every movie's sounds beside it.
#include <algorithm>
#include <memory>
#include <utility>

#include <QApplication>
#include <QCoreApplication>

#include "app/FailureReport.h"
#include "app/ProgressDlg.h"
#include "app/ProgressProtocol.h"
#include "app/SonfexDlg.h"
#include "files/PosixFiles.h"
#include "swf/ParallelExtraction.h"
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

// The movies whose sounds a batch passed over, by why: each list one path a
// line.
struct PassedOver {
    QString speechMovies;     // speech sounds, which their option extracts
    QString embeddedMovies;   // movies inside them, not searched without their option
    QString unknownMovies;    // sounds of formats no decoder knows
    QString unreadMovies;     // movies inside them that could not be read
};

// The note after a batch on the sounds it passed over: the movies holding
// speech sounds and those holding embedded movies, each with the option that
// extracts them, the movies holding sounds of formats no decoder knows and
// those holding embedded movies that could not be read. Empty when there
// were none.
QString SkippedSoundsText(const PassedOver& movies) {
    QString text;
    auto add = [&text](const QString& words, const QString& list) {
        if (list.isEmpty()) return;
        if (!text.isEmpty()) text += '\n';
        text += words + list;
    };
    add(QCoreApplication::translate("CSonfexDlg",
                                    "下面的影片含有语音声音（Nellymoser、Speex、G.711），没有提取。\n"
                                    "在“选项”中选中“提取语音声音（Nellymoser、Speex、G.711）”，\n"
                                    "再转换一次即可提取。\n\n"),
        movies.speechMovies);
    add(QCoreApplication::translate("CSonfexDlg",
                                    "下面的影片含有内嵌影片，其中的声音没有提取。\n"
                                    "在“选项”中选中“提取内嵌影片中的声音”，\n"
                                    "再转换一次即可提取。\n\n"),
        movies.embeddedMovies);
    add(QCoreApplication::translate("CSonfexDlg", "下面的影片含有无法解码的声音格式，这些声音没有提取。\n\n"),
        movies.unknownMovies);
    add(QCoreApplication::translate("CSonfexDlg", "下面的影片中有内嵌影片无法读取，其中的声音没有提取。\n\n"),
        movies.unreadMovies);
    return text;
}

}  // namespace

void CSonfexDlg::BeginBusy() {
    if (m_busy) return;
    StopPreview();  // a batch may delete or rewrite the file listened to
    // Disabling the window takes the keyboard focus from its control: it goes back at the end.
    m_focusBeforeBusy = focusWidget();
    setEnabled(false);
    m_busy = true;
    // Esc cancels, whichever window of the batch has the keyboard.
    qApp->installEventFilter(this);
}

// Every progress window of the batch under way is told to cancel.
void CSonfexDlg::CancelBatch() {
    for (CProgressDlg* progress : findChildren<CProgressDlg*>())
        if (progress->isVisible() && progress->m_cancelled == 0) progress->Cancel();
}

// A close request (the desktop's ×, Alt+F4) while a batch runs asks first;
// yes cancels the batch and closes the window once it has ended.
void CSonfexDlg::AskToCancelAndClose() {
    if (m_askingToClose || m_closeWhenIdle) return;
    m_askingToClose = true;
    const int answer = ShowMessage(this,
                                   tr("Sonfex 正在处理文件。要取消并关闭窗口吗？\n\n正在处理的文件会先处理完。"),
                                   AppTitle(), MessageIcon::Question, MessageButtons::YesNo);
    m_askingToClose = false;
    if (answer != IDYES) return;
    m_closeWhenIdle = true;
    CancelBatch();
}

void CSonfexDlg::CloseIfAsked() {
    if (!m_closeWhenIdle || m_busy) return;
    m_closeWhenIdle = false;
    PostCloseRequest(this);
}

int CSonfexDlg::RunJob(CProgressDlg* progress, const ProgressJob& job) {
    BeginBusy();
    const int ran = RunProgressJob(this, progress, job);
    qApp->removeEventFilter(this);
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

// Several movies at once, one on each worker: the files of each movie's last
// conversion are deleted (those still as they were written), its sounds
// extracted again, and its status written, as soon as it is done, to the row
// it held when the batch began. Movies whose sounds take names of one pattern
// go one after the other, in list order, so the files and names are those of
// one movie at a time. The MP3 list shows the new files of the movie
// selected then. Sounds that could not be saved are reported once, at the
// end, in list order.
void CSonfexDlg::ConvertSwfItems(const std::vector<SwfItem*>& items) {
    BeginBusy();
    m_waveCount = 0;
    m_mp3List.DeleteAllRows();
    PumpMessages();
    CWaitCursor wait;

    const int workers = std::max(1, m_workers);
    std::vector<std::unique_ptr<CSwfFile>> extractors(static_cast<size_t>(workers));  // one a worker
    const int selected = m_swfList.GetFirstSelectedRow();
    const bool convertToMp3 = m_options.AutoWave2Mp3 != 0;
    const bool extractSpeech = m_options.ExtractSpeech != 0;
    const bool extractEmbedded = m_options.ExtractEmbedded != 0;

    // What the worker made of each movie, for the window to take in.
    struct Outcome {
        bool extracted = false;
        bool takenIn = false;  // its status is shown: the batch got to it
        std::string failure;  // why not
        std::vector<SoundFileInfo> produced;
        std::vector<UnwrittenSound> unwritten;
        bool skippedSpeech = false;   // sounds passed over that the option extracts
        bool skippedUnknown = false;  // sounds of formats no decoder knows
        bool skippedEmbedded = false;  // movies inside it, not searched
        bool unreadEmbedded = false;   // movies inside it that could not be read
    };
    std::vector<Outcome> outcomes(items.size());

    ProgressJob job;
    job.textFormat = tr("转换 Swf 文件中 %d 共 %d...");
    job.textFormatSeveral = tr("转换 Swf 文件中 %d 共 %d...", "several movies in hand");
    job.count = static_cast<int>(items.size());
    job.workers = workers;
    if (workers > 1 && items.size() > 1) {
        std::vector<std::string> movies;
        for (const SwfItem* item : items) movies.push_back(item->path);
        job.chains = GroupBySoundNames(movies, {});
    }
    job.work = [&](int i, int worker) {
        std::unique_ptr<CSwfFile>& swf = extractors[static_cast<size_t>(worker)];
        if (!swf) {
            swf = std::make_unique<CSwfFile>();
            swf->extractSpeech = extractSpeech;
            swf->extractEmbedded = extractEmbedded;
        }
        // A file the user has put at an old name, or changed, is the user's.
        for (const SoundFileInfo& record : items[i]->sounds) RemoveIfUnchanged(record.path, record.stamp);
        Outcome& outcome = outcomes[i];
        MovieResult result = ExtractMovie(*swf, items[i]->path, convertToMp3);
        outcome.extracted = result.loaded;
        if (!outcome.extracted) outcome.failure = result.loadError;
        if (outcome.extracted) {
            outcome.produced = std::move(result.produced);
            outcome.unwritten = std::move(result.unwritten);
            for (const SkippedSound& sound : result.skipped)
                (sound.decodable ? outcome.skippedSpeech : outcome.skippedUnknown) = true;
            outcome.skippedEmbedded = !extractEmbedded && !result.embeddedMovies.empty();
            for (const EmbeddedMovieReport& report : result.embeddedReports)
                if (report.refused) outcome.unreadEmbedded = true;
        }
    };
    job.done = [&](int i) {
        SwfItem* item = items[i];
        Outcome& outcome = outcomes[i];
        outcome.takenIn = true;
        item->sounds.clear();
        item->failure = outcome.failure;
        if (!outcome.extracted) {
            if (item->failure.empty()) item->failure = tr("无法读取这个影片").toLocal8Bit().toStdString();
            SetSwfStatus(item->row, -1);
            return;
        }
        item->sounds = std::move(outcome.produced);
        SetSwfStatus(item->row, static_cast<int>(item->sounds.size()));
        if (item->row == selected) ShowSounds(item);
    };
    RunJob(nullptr, job);
    // The selected movie's sounds are listed whether the batch got to it or
    // not (a Cancel before it): its rows went at the start.
    if (selected >= 0 && m_mp3List.GetItemCount() == 0) {
        m_waveCount = 0;
        ShowSounds(static_cast<SwfItem*>(m_swfList.GetRowData(selected)));
    }

    CLostSounds lost;  // the sounds of every movie that did not reach the disk as they should
    CFailureReport failedMovies;
    PassedOver passedOver;  // the movies holding sounds passed over
    for (size_t i = 0; i < items.size(); ++i) {
        const Outcome& outcome = outcomes[i];
        if (!outcome.takenIn) continue;
        if (!outcome.extracted) {
            failedMovies.Add(QString::fromLocal8Bit(items[i]->failure), PathToText(items[i]->path));
            continue;
        }
        for (const UnwrittenSound& sound : outcome.unwritten) lost.Add(sound);
        const QString movie = PathToText(items[i]->path) + '\n';
        if (outcome.skippedSpeech) passedOver.speechMovies += movie;
        if (outcome.skippedEmbedded) passedOver.embeddedMovies += movie;
        if (outcome.skippedUnknown) passedOver.unknownMovies += movie;
        if (outcome.unreadEmbedded) passedOver.unreadMovies += movie;
    }
    if (const QString text = lost.Text(); !text.isEmpty()) ShowMessage(this, text, AppTitle(), MessageIcon::Warning);
    // The note after the batch: the movies that failed, with why, then the
    // sounds passed over; a warning when anything failed.
    const QString failed = FailedMoviesText(failedMovies);
    const QString skipped = SkippedSoundsText(passedOver);
    const QString note = failed.isEmpty() || skipped.isEmpty() ? failed + skipped : failed + '\n' + skipped;
    if (!note.isEmpty())
        ShowMessage(this, note, AppTitle(), failed.isEmpty() ? MessageIcon::Information : MessageIcon::Warning);
}
