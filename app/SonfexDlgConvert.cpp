// Converting movies: the convert and convert-all commands and the batch
// that writes every movie's sounds beside it.
#include <algorithm>
#include <memory>
#include <utility>

#include <QApplication>
#include <QCoreApplication>

#include "app/BatchNotes.h"
#include "app/ProgressDlg.h"
#include "app/ProgressProtocol.h"
#include "app/SonfexDlg.h"
#include "files/PosixFiles.h"
#include "swf/MovieUnits.h"
#include "swf/SwfFile.h"
#include "platform/AppTitle.h"
#include "platform/FileHelpers.h"
#include "platform/Messages.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

namespace {

// Why a movie converted failed: it was refused, it gave more files than one
// movie may, or sounds of it could not be saved (not at all, or not in
// full); each reason once.
std::vector<Reason> FailuresOf(const MovieResult& result) {
    if (result.Refused()) return {result.refusal};
    std::vector<Reason> failures;
    if (result.stopped) failures.push_back(result.stopped);
    for (const UnwrittenSound& sound : result.unwritten) {
        if (sound.kind == UnwrittenSound::Kind::NotConverted) continue;  // saved, as a WAV file
        if (std::find(failures.begin(), failures.end(), sound.reason) == failures.end()) failures.push_back(sound.reason);
    }
    return failures;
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

// Several movies at once, one on each worker, and a movie's WAV files
// encoded to MP3 (or FLAC) on every worker free (swf/MovieUnits.h): the files of each
// movie's last conversion are deleted (those still as they were written), its
// sounds extracted again, and its status written, as soon as it is done, to
// the row it held when the batch began. Movies whose sounds take names of one
// pattern go one after the other, in list order, so the files and names are
// those of one movie at a time; the others start the largest first. The bar
// moves with the part of the movies in hand that is done. The MP3 list shows
// the new files of the movie selected then. Sounds that could not be saved
// are reported once, at the end, in list order.
void CSonfexDlg::ConvertSwfItems(const std::vector<SwfItem*>& items) {
    BeginBusy();
    m_waveCount = 0;
    m_mp3List.DeleteAllRows();
    PumpMessages();
    CWaitCursor wait;

    const int workers = std::max(1, m_workers);
    const int selected = m_swfList.GetFirstSelectedRow();
    ExtractOptions options = ExtractOptionsOf(m_options);
    options.claims = std::make_shared<CClaimedFiles>();  // the batch is one run
    std::vector<std::string> movies;
    for (const SwfItem* item : items) movies.push_back(item->path);
    CMovieUnits units(std::move(movies), options, static_cast<size_t>(workers));

    // What the batch made of each movie, for the notes at the end.
    struct Outcome {
        bool takenIn = false;  // its status is shown: the batch got to it
        MovieNote note;
    };
    std::vector<Outcome> outcomes(items.size());

    BatchJob batch;
    // A file the user has put at an old name, or changed, is the user's.
    units.Prepare(batch, [&items](size_t i) {
        for (const SoundFileInfo& record : items[i]->sounds) RemoveIfUnchanged(record.path, record.stamp);
    });
    ProgressJob job;
    job.textFormat = tr("转换 Swf 文件中 %d 共 %d...");
    job.textFormatSeveral = tr("转换 Swf 文件中 %d 共 %d...", "several movies in hand");
    job.count = static_cast<int>(items.size());
    job.workers = workers;
    job.chains = std::move(batch.chains);
    job.sizes = std::move(batch.sizes);
    job.unitsSplit = batch.unitsSplit;
    job.work = [&batch](int i, IBatchWork& work) { batch.work(static_cast<size_t>(i), work); };
    job.progressOf = [&units](int i) { return units.Progress(static_cast<size_t>(i)); };
    // A movie that was refused, or some of whose sounds could not be saved,
    // has failed: its status says so and its tooltip why; the sounds that
    // were saved are listed all the same.
    job.done = [&](int i, UnitEnd end) {
        SwfItem* item = items[i];
        MovieResult result = units.Take(static_cast<size_t>(i), end);
        Outcome& outcome = outcomes[i];
        outcome.takenIn = true;
        outcome.note = NoteOf(result, options);
        item->failures = FailuresOf(result);
        item->sounds = std::move(result.produced);
        SetSwfStatus(item->row, item->failures.empty() ? static_cast<int>(item->sounds.size()) : -1);
        if (item->row == selected) ShowSounds(item);
    };
    RunJob(nullptr, job);
    // The selected movie's sounds are listed whether the batch got to it or
    // not (a Cancel before it): its rows went at the start.
    if (selected >= 0 && m_mp3List.GetItemCount() == 0) {
        m_waveCount = 0;
        ShowSounds(static_cast<SwfItem*>(m_swfList.GetRowData(selected)));
    }

    CBatchNotes notes;  // in list order
    for (size_t i = 0; i < items.size(); ++i) {
        if (outcomes[i].takenIn) notes.Add(items[i]->path, outcomes[i].note);
    }
    if (const QString text = notes.Text(); !text.isEmpty())
        ShowMessage(this, text, AppTitle(), notes.IsWarning() ? MessageIcon::Warning : MessageIcon::Information);
}
