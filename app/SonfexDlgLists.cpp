// The SWF list, the MP3 list of the selected movie and the records behind them.
#include <algorithm>
#include <tuple>

#include <QHeaderView>

#include "app/ReasonText.h"
#include "app/SonfexDlg.h"
#include "app/SoundRowTexts.h"
#include "platform/FileHelpers.h"

namespace {

struct ColumnSpec {
    const char* heading;
    Qt::Alignment alignment;
    int width;
};

constexpr ColumnSpec kSwfColumns[] = {
    {QT_TRANSLATE_NOOP("CSonfexDlg", "序号"), Qt::AlignLeft, 30},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "文件"), Qt::AlignLeft, 120},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "状态"), Qt::AlignRight, 80},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "版本"), Qt::AlignRight, 40},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "尺寸"), Qt::AlignLeft, 80},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "时间"), Qt::AlignLeft, 70},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "速率"), Qt::AlignRight, 50},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "帧"), Qt::AlignRight, 70},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "路径"), Qt::AlignLeft, 200},
};

constexpr ColumnSpec kMp3Columns[] = {
    {QT_TRANSLATE_NOOP("CSonfexDlg", "序号"), Qt::AlignLeft, 30},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "文件"), Qt::AlignLeft, 120},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "格式"), Qt::AlignLeft, 50},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "时间"), Qt::AlignLeft, 70},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "速率"), Qt::AlignRight, 65},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "类型"), Qt::AlignLeft, 60},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "比特"), Qt::AlignRight, 40},
    {QT_TRANSLATE_NOOP("CSonfexDlg", "路径"), Qt::AlignLeft, 200},
};

// The lists' width in the original layout; beyond it, their name columns
// share the room.
constexpr int kOriginalListWidth = 480;
constexpr int kNarrowestSetColumn = 8;

// What the file and path columns add to their widths at a list width.
std::pair<int, int> NameColumnShares(int listWidth) {
    const int room = std::max(0, listWidth - kOriginalListWidth);
    return {room / 2, room - room / 2};
}

constexpr int kSwfFileColumn = 1;
constexpr int kSwfStatusColumn = 2;
constexpr int kSwfPathColumn = 8;
constexpr int kMp3FileColumn = 1;
constexpr int kMp3PathColumn = 7;

}  // namespace

void CSonfexDlg::CreateListColumns() {
    int column = 0;
    for (const ColumnSpec& spec : kSwfColumns) {
        m_swfList.InsertColumn(column++, tr(spec.heading), spec.alignment, spec.width);
        m_swfColumnBases.push_back(spec.width);
    }
    column = 0;
    for (const ColumnSpec& spec : kMp3Columns) {
        m_mp3List.InsertColumn(column++, tr(spec.heading), spec.alignment, spec.width);
        m_mp3ColumnBases.push_back(spec.width);
    }
    // A column the user drags to a new width keeps it, as at the list's
    // original width: the room the window gives on top stays the name columns'.
    for (auto [list, bases, name, path] : {std::tuple{&m_swfList, &m_swfColumnBases, kSwfFileColumn, kSwfPathColumn},
                                           std::tuple{&m_mp3List, &m_mp3ColumnBases, kMp3FileColumn, kMp3PathColumn}}) {
        connect(list->header(), &QHeaderView::sectionResized, this,
                [this, list, bases, name, path](int column, int, int width) {
                    if (m_applyingColumns || column < 0 || static_cast<size_t>(column) >= bases->size()) return;
                    const auto [nameShare, pathShare] = NameColumnShares(list->width());
                    const int share = column == name ? nameShare : column == path ? pathShare : 0;
                    (*bases)[static_cast<size_t>(column)] = std::max(kNarrowestSetColumn, width - share);
                });
    }

    // Names and paths too long for their columns are cut in the middle, so
    // that names of one pattern ("pacman10-…_017.mp3") can be told apart;
    // the whole path is their tooltip. A failed movie's status says why it
    // failed.
    m_swfList.SetNameColumns(kSwfFileColumn, kSwfPathColumn, [this](int row, int column) -> QString {
        if (column != kSwfStatusColumn) return {};
        const auto* item = static_cast<const SwfItem*>(m_swfList.GetRowData(row));
        if (item == nullptr) return {};
        return ReasonsText(item->failures);
    });
    m_mp3List.SetNameColumns(kMp3FileColumn, kMp3PathColumn);
}

void CSonfexDlg::ApplyColumnWidths() {
    m_applyingColumns = true;
    for (auto [list, bases, name, path] : {std::tuple{&m_swfList, &m_swfColumnBases, kSwfFileColumn, kSwfPathColumn},
                                           std::tuple{&m_mp3List, &m_mp3ColumnBases, kMp3FileColumn, kMp3PathColumn}}) {
        const auto [nameShare, pathShare] = NameColumnShares(list->width());
        for (size_t column = 0; column < bases->size(); ++column) {
            const int share = static_cast<int>(column) == name ? nameShare : static_cast<int>(column) == path ? pathShare : 0;
            list->setColumnWidth(static_cast<int>(column), (*bases)[column] + share);
        }
    }
    m_applyingColumns = false;
}

bool CSonfexDlg::AddSwfFile(const std::string& path) {
    if (FindItem(path) != nullptr) return true;
    SwfHeaderInfo info;
    {
        CSwfFile movie;
        if (!movie.GetHeaderInfo(path.c_str(), &info)) return false;
    }
    AddSwfItem(path, info);
    return true;
}

SwfItem* CSonfexDlg::AddSwfItem(const std::string& path, const SwfHeaderInfo& info) {
    auto item = std::make_unique<SwfItem>();
    item->path = path;
    AddSwfRow(path, info, item.get());
    m_itemsByPath.emplace(item->path, item.get());
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

// Paths name the same movie when they are the same bytes, as the file system sees them.
SwfItem* CSonfexDlg::FindItem(const std::string& path) const {
    const auto found = m_itemsByPath.find(path);
    return found == m_itemsByPath.end() ? nullptr : found->second;
}

void CSonfexDlg::AddSwfRow(const std::string& path, const SwfHeaderInfo& info, SwfItem* item) {
    const int n = m_swfList.GetItemCount();
    const int row = m_swfList.InsertRow(n, QString::number(n + 1));
    m_swfList.SetRowData(row, item);

    // A rate below one frame a second gives no whole-number duration: it shows zero.
    const uint32_t frameRate = static_cast<uint32_t>(info.frameRate);
    const uint32_t seconds = frameRate == 0 ? 0 : static_cast<uint32_t>(info.frameCount) / frameRate;

    m_swfList.SetItemText(row, 1, PathToText(GetFileName(path)));
    m_swfList.SetItemText(row, 3, QString::number(info.version));
    m_swfList.SetItemText(row, 4, QString::asprintf("%d x %d", info.width, info.height));
    m_swfList.SetItemText(row, 5, DurationText(seconds));
    m_swfList.SetItemText(row, 6, QString::asprintf("%d Hz", info.frameRate));
    m_swfList.SetItemText(row, 7, QString::number(info.frameCount));
    m_swfList.SetItemPath(row, 8, path);
}

void CSonfexDlg::AddSoundRow(const SoundFileInfo& record, SwfItem* item) {
    // WAV and FLAC rows convert to MP3; MP3 and Ogg rows do not.
    if (record.Format() == SoundFileFormat::Wave || record.Format() == SoundFileFormat::Flac) ++m_waveCount;
    const int n = m_mp3List.GetItemCount();
    const int row = m_mp3List.InsertRow(n, QString::number(n + 1));
    m_mp3List.SetRowData(row, item);

    m_mp3List.SetItemText(row, 1, PathToText(GetFileName(record.path)));
    m_mp3List.SetItemText(row, 2, QString::fromLatin1(FormatKey(record.Format())));
    m_mp3List.SetItemText(row, 3, SoundDurationText(record));
    m_mp3List.SetItemText(row, 4, SampleRateText(record.sampleRate));
    m_mp3List.SetItemText(row, 5, ChannelsText(record.channels));
    m_mp3List.SetItemText(row, 6, QString::number(record.bitsPerSample));
    m_mp3List.SetItemPath(row, 7, record.path);
}

void CSonfexDlg::ShowSounds(SwfItem* item) {
    if (item == nullptr) return;
    for (const SoundFileInfo& record : item->sounds) AddSoundRow(record, item);
}

void CSonfexDlg::SetSwfStatus(int row, int count) {
    m_swfList.SetItemText(row, 2, count >= 0 ? tr("%n 声音", nullptr, count) : tr("失败"));
}

void CSonfexDlg::RenumberSwfList(int start) {
    for (int i = std::max(start, 0); i < m_swfList.GetItemCount(); ++i) m_swfList.SetItemText(i, 0, QString::number(i + 1));
}

void CSonfexDlg::RenumberMp3List(int start) {
    for (int i = std::max(start, 0); i < m_mp3List.GetItemCount(); ++i) m_mp3List.SetItemText(i, 0, QString::number(i + 1));
}

// The rows go before the records they point to.
void CSonfexDlg::FreeAllItems() {
    StopPreview();
    m_swfList.DeleteAllRows();
    m_mp3List.DeleteAllRows();
    m_waveCount = 0;
    m_itemsByPath.clear();
    m_items.clear();
}

// The MP3 list always shows the sound files of the selected movie; a sound
// being listened to stops with the rows.
void CSonfexDlg::OnSwfItemChanged() {
    StopPreview();
    m_waveCount = 0;
    m_mp3List.DeleteAllRows();
    const int selected = m_swfList.GetFirstSelectedRow();
    if (selected >= 0) ShowSounds(static_cast<SwfItem*>(m_swfList.GetRowData(selected)));
}

// After a sort the sorted list gets its numbers back in order from the top;
// the sorted list is the one with the keyboard focus (a header click gives it).
void CSonfexDlg::OnListSorted() {
    if (focusWidget() == &m_swfList)
        RenumberSwfList(0);
    else
        RenumberMp3List(0);
}
