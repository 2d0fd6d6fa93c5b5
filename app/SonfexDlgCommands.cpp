// The main window's commands on movies and sound files: adding (dialog,
// folder search, dropped files), removing, opening, saving a copy, deleting,
// and the help page.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <strings.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "app/FailureReport.h"
#include "app/ProgressDlg.h"
#include "app/ProgressProtocol.h"
#include "app/ReasonText.h"
#include "app/Resource.h"
#include "app/SonfexDlg.h"
#include "files/FindSwfFiles.h"
#include "files/PosixFiles.h"
#include "platform/AppTitle.h"
#include "platform/DesktopOpen.h"
#include "platform/FileHelpers.h"
#include "platform/Language.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"

namespace {

// The folder part of a path, without its trailing separator ("/" for the root).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The delete question names this many files, then says how many more.
constexpr size_t kMostFilesNamed = 10;

bool IsMovieName(const std::string& path) { return strcasecmp(GetExtension(path).c_str(), ".swf") == 0; }

// The warning about folders the search could not list, each with why, or nothing.
QString UnlistedFoldersText(const std::vector<UnlistedFolder>& unlisted) {
    if (unlisted.empty()) return {};
    CFailureReport report;
    for (const UnlistedFolder& folder : unlisted) report.Add(ReasonText(folder.reason), PathToText(folder.path));
    return QCoreApplication::translate("CSonfexDlg", "下面的文件夹无法读取，其中的 Swf 文件没有添加。\n\n", nullptr,
                                       report.Count()) +
           report.Text();
}

}  // namespace

void CSonfexDlg::OnAddFiles() {
    CWaitCursor wait;
    std::vector<std::string> paths;
    const unsigned flags =
        kFileDialogExplorer | kFileDialogMultiSelect | kFileDialogFileMustExist | kFileDialogHideReadOnly;
    if (!ChooseFile(this, {{tr("Flash 文件 (*.swf)"), QStringLiteral("*.swf")}}, flags, paths, QString(),
                    true))
        return;
    PumpMessages();
    AddSwfFiles(paths, nullptr);
}

void CSonfexDlg::OnAddFolder() {
    std::string folder;
    // The browser opens where the file dialogs last were (m_folder before any was used).
    if (!BrowseForFolder(this, tr("请选择一个文件夹："), DialogStartFolder(m_folder), folder)) return;
    m_folder = folder;
    SaveOptions(OPT_FOLDER);
    OnDropFiles({folder});
}

// Dropped files and folders (and those named on the command line): every
// movie of the folders' trees and every file named like a movie, in the
// order given; anything else is left out without a word. The search shows
// the folders searched and the movies found so far. A Cancel during the
// search ends it before the next folder; the movies found by then are still
// added, under a Cancel of their own, and the window then says how many
// were listed.
void CSonfexDlg::OnDropFiles(const std::vector<std::string>& dropped) {
    if (m_busy) return;
    PumpMessages();
    CWaitCursor wait;
    BeginBusy();
    // The search lets events through: the window may be closed meanwhile.
    const QPointer<CProgressDlg> progress = ShowProgress(this, tr("搜索 Swf 文件..."));
    // The search runs on the worker: the Cancel reaches it through this flag.
    std::atomic<bool> stop{false};
    const QMetaObject::Connection stopOnCancel =
        QObject::connect(progress, &CProgressDlg::Cancelled, [&stop] { stop = true; });
    // The counts go to the window as the worker reports each folder, one
    // update waiting at a time.
    struct Counts {
        SearchProgress search;
        std::atomic<bool> updateWaiting{false};
        bool searching = true;  // an update still queued after the search leaves the adding's text alone
    };
    const auto counts = std::make_shared<Counts>();
    const auto showCounts = std::make_shared<std::function<void()>>([progress, counts] {
        counts->updateWaiting = false;
        if (!counts->searching || progress == nullptr || progress->m_cancelled == 1) return;  // "cancelling" stays
        progress->m_text.setText(tr("搜索 Swf 文件... 文件夹：%1，影片：%2")
                                     .arg(counts->search.folders.load())
                                     .arg(counts->search.movies.load()));
    });
    counts->search.advanced = [this, counts, showCounts] {
        if (!counts->updateWaiting.exchange(true))
            QMetaObject::invokeMethod(this, [showCounts] { (*showCounts)(); }, Qt::QueuedConnection);
    };
    std::vector<std::string> paths;
    std::vector<UnlistedFolder> unlisted;
    bool searchCancelled = false;
    for (const std::string& path : dropped) {
        RunResponsively([&path, &paths, &unlisted, &stop, &counts] {
            if (IsFolder(path)) {
                FindSwfFiles(path, paths, &unlisted, &stop, &counts->search);
            } else if (IsMovieName(path)) {
                paths.push_back(path);
                ++counts->search.movies;
            }
        });
        (*showCounts)();
        searchCancelled = progress == nullptr || progress->m_cancelled == 1;
        if (searchCancelled) break;
    }
    counts->search.advanced = nullptr;
    counts->searching = false;
    QObject::disconnect(stopOnCancel);
    if (progress != nullptr) progress->ResetCancel();
    const size_t listedBefore = m_items.size();
    AddSwfFiles(paths, progress);
    if (searchCancelled) {
        const int listed = static_cast<int>(m_items.size() - listedBefore);
        ShowMessage(this,
                    listed == 0 ? tr("搜索 Swf 文件已取消，没有影片加入列表。")
                                : tr("搜索 Swf 文件已取消，找到的 %n 个影片已列出。", nullptr, listed),
                    AppTitle(), MessageIcon::Information);
    }
    // Told once the batch is over, as its own failures are.
    if (const QString warning = UnlistedFoldersText(unlisted); !warning.isEmpty())
        ShowMessage(this, warning, AppTitle(), MessageIcon::Warning);
    CloseIfAsked();
}

void CSonfexDlg::OpenFromCommandLine(const QStringList& arguments) {
    std::vector<std::string> paths;
    for (const QString& argument : arguments) paths.push_back(TextToPath(QFileInfo(argument).absoluteFilePath()));
    if (!paths.empty()) OnDropFiles(paths);
}

// Each movie's header is read on one worker; the window then lists it, in
// the order given. A movie already listed is neither read nor listed again.
void CSonfexDlg::AddSwfFiles(const std::vector<std::string>& paths, CProgressDlg* progress) {
    struct Probe {
        bool listed = false;  // in the list already: nothing to read
        bool read = false;
        SwfHeaderInfo info;
        Reason failure;  // why it could not be read
    };
    std::vector<Probe> probes(paths.size());
    m_itemsByPath.reserve(m_itemsByPath.size() + paths.size());
    for (size_t i = 0; i < paths.size(); ++i) probes[i].listed = FindItem(paths[i]) != nullptr;
    // Paths whose header the worker has read in this batch: the first of their
    // units lists them, so a later one has nothing to read (the worker's own).
    std::unordered_set<std::string_view> readEarlier;

    CFailureReport failures;
    ProgressJob job;
    job.textFormat = tr("添加文件中 %d 共 %d...");
    job.count = static_cast<int>(paths.size());
    // The probe reads the file (all of a compressed one): it runs on the worker.
    // A movie that could not be opened for want of descriptors, while other
    // workers held theirs, is read again with fewer at once.
    job.work = [&](int i, IBatchWork& work) {
        Probe& probe = probes[i];
        if (probe.listed || readEarlier.count(paths[i]) != 0) {
            probe.listed = true;
            return;
        }
        CSwfFile movie;
        probe.read = movie.GetHeaderInfo(paths[i].c_str(), &probe.info);
        if (probe.read)
            readEarlier.insert(paths[i]);
        else if (const int shortage = DescriptorShortage(movie.Refusal()); shortage == 0 || !work.RunAgainWithFewer(shortage))
            probe.failure = movie.Refusal();
    };
    job.done = [&](int i, UnitEnd end) {
        const Probe& probe = probes[i];
        if (end == UnitEnd::kOutOfMemory) {
            failures.Add(ReasonText(ReasonCode::OutOfMemory), PathToText(paths[i]));
            return;
        }
        if (probe.listed || FindItem(paths[i]) != nullptr) return;  // neither added again nor a failure
        if (probe.read)
            AddSwfItem(paths[i], probe.info);
        else
            failures.Add(ReasonText(probe.failure), PathToText(paths[i]));
    };
    RunJob(progress, job);
    if (!failures.IsEmpty())
        ShowMessage(this, tr("下面的文件载入失败。\n\n%1", nullptr, failures.Count()).arg(failures.Text()), AppTitle(),
                    MessageIcon::Warning);
}

void CSonfexDlg::OnRemove() {
    const int row = m_swfList.GetFirstSelectedRow();
    if (row < 0) return;
    const auto* item = static_cast<SwfItem*>(m_swfList.GetRowData(row));
    // The row goes first: nothing may reach the item once it is freed.
    m_swfList.DeleteRow(row);
    m_swfList.clearSelection();
    m_mp3List.DeleteAllRows();
    m_waveCount = 0;
    if (item != nullptr) m_itemsByPath.erase(item->path);
    std::erase_if(m_items, [item](const std::unique_ptr<SwfItem>& owned) { return owned.get() == item; });
    RenumberSwfList(row);
}

void CSonfexDlg::OnRemoveAll() {
    if (m_swfList.GetItemCount() == 0) return;
    CWaitCursor wait;
    FreeAllItems();
}

// The movie opens in the browser program when there is one, otherwise with
// the program the desktop has for movies. Opening that fails is told: a
// file, folder or page that nothing opens would otherwise look ignored.
void CSonfexDlg::OnOpenMovie() {
    const int row = m_swfList.GetFirstSelectedRow();
    if (row < 0) return;
    CWaitCursor wait;
    const std::string path = m_swfList.GetItemPath(row, 8);
    if (ShellExecute(QStringLiteral("open"), "IEXPLORE.EXE", {path}) == kShellFileNotFound)
        OpenWithDesktop(this, QStringLiteral("open"), path);
}

void CSonfexDlg::OnOpenFolder(int id) {
    CWaitCursor wait;
    const bool movies = id == ID_OPEN_MOVIE_FOLDER;
    const CSortListCtrl& list = movies ? m_swfList : m_mp3List;
    const int row = list.GetFirstSelectedRow();
    if (row < 0) return;
    const std::string path = list.GetItemPath(row, movies ? 8 : 7);
    OpenWithDesktop(this, QStringLiteral("explore"), FolderOf(path));
}

void CSonfexDlg::OnOpenSound() {
    CWaitCursor wait;
    const int row = m_mp3List.GetFirstSelectedRow();
    if (row < 0) return;
    OpenWithDesktop(this, QStringLiteral("open"), m_mp3List.GetItemPath(row, 7));
}

// A copy of the selected sound file under a name the user picks; the lists
// do not change.
void CSonfexDlg::OnSaveAs() {
    const int row = m_mp3List.GetFirstSelectedRow();
    if (row < 0) return;
    CWaitCursor wait;
    const std::string source = m_mp3List.GetItemPath(row, 7);
    std::vector<std::string> chosen;
    const unsigned flags =
        kFileDialogExplorer | kFileDialogPathMustExist | kFileDialogHideReadOnly | kFileDialogOverwritePrompt;
    if (!ChooseFile(this, {{tr("Mp3 文件 (*.mp3)"), QStringLiteral("*.mp3")}}, flags, chosen,
                    QStringLiteral(".mp3"), false))
        return;
    const std::string& target = chosen.front();
    // Copying a file onto itself (by its own name or through a link) changes nothing.
    if (target == source || IsSameFile(target, source)) return;
    if (!CopyFileReplacing(source, target))
        ShowMessage(this, tr("复制文件失败。"), AppTitle(), MessageIcon::Warning);
}

void CSonfexDlg::OnDeleteSounds() {
    if (m_mp3List.GetFirstSelectedRow() < 0) return;
    // The question names the files, the first few of many.
    const std::vector<int> rows = m_mp3List.GetSelectedRows();
    const int selected = static_cast<int>(rows.size());
    QString names;
    for (size_t i = 0; i < rows.size() && i < kMostFilesNamed; ++i)
        names += '\n' + PathToText(m_mp3List.GetItemPath(rows[i], 7));
    if (rows.size() > kMostFilesNamed)
        names += '\n' + tr("……以及另外 %n 个文件", nullptr, static_cast<int>(rows.size() - kMostFilesNamed));
    if (ShowMessage(this, tr("你确定删除选定的文件？", nullptr, selected) + '\n' + names, AppTitle(), MessageIcon::Question,
                    MessageButtons::YesNo) != IDYES)
        return;
    CWaitCursor wait;
    StopPreview();  // the sound listened to may be one of them
    int lowest = std::numeric_limits<int>::max();
    for (int row = m_mp3List.GetFirstSelectedRow(); row >= 0; row = m_mp3List.GetFirstSelectedRow()) {
        auto* item = static_cast<SwfItem*>(m_mp3List.GetRowData(row));
        const std::string path = m_mp3List.GetItemPath(row, 7);
        if (item != nullptr) {
            const auto record = std::find_if(item->sounds.begin(), item->sounds.end(),
                                             [&path](const SoundFileInfo& sound) { return sound.path == path; });
            if (record != item->sounds.end()) {
                if (record->isMp3 == 0) --m_waveCount;
                item->sounds.erase(record);
            }
        }
        unlink(path.c_str());
        m_mp3List.DeleteRow(row);
        lowest = std::min(lowest, row);
    }
    RenumberMp3List(lowest);
}

// The help page in the language the window speaks, when there is one.
std::string CSonfexDlg::HelpPagePath(const std::string& programFolder) {
    // SONFEX_HELP_FROM_PROGRAM: where `cmake --install` puts the pages, seen
    // from the folder it puts the program in ("../share/sonfex").
    const std::string installed =
        std::filesystem::path(programFolder + SONFEX_HELP_FROM_PROGRAM "/").lexically_normal().string();
    const bool english = CurrentUiLanguage() == UiLanguage::English;
    for (const std::string& folder : {programFolder, installed}) {
        if (english && FileExists(folder + "Help.en.htm")) return folder + "Help.en.htm";
        if (FileExists(folder + "Help.htm")) return folder + "Help.htm";
    }
    return programFolder + "Help.htm";
}

void CSonfexDlg::OnHelp() {
    CWaitCursor wait;
    std::string folder;
    if (!GetModuleFolder(folder)) return;
    OpenWithDesktop(this, QStringLiteral("open"), HelpPagePath(folder));
}

// Files and folders dragged from a file manager.
void CSonfexDlg::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void CSonfexDlg::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths.push_back(TextToPath(url.toLocalFile()));
    }
    event->acceptProposedAction();
    // The drop is finished before the movies are added, as the file manager expects.
    if (!paths.empty()) QMetaObject::invokeMethod(this, [this, paths] { OnDropFiles(paths); }, Qt::QueuedConnection);
}
