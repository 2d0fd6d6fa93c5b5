// The options kept between runs: the last folder added and the conversion
// options; and the window's size and its lists' columns.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include "app/SonfexDlg.h"
#include "platform/FileHelpers.h"
#include "platform/OptionsStore.h"

namespace {

// These names are the keys in the store, shared by loading and saving. Under a changed name the
// values of earlier runs are no longer found, and the option keeps the value it already has.
const QString kOptionsGroup = QStringLiteral("Options");
const QString kFolderValue = QStringLiteral("文件夹");
const QString kAutoWave2Mp3Value = QStringLiteral("AutoWave2Mp3");
const QString kDelWavAfterCnvValue = QStringLiteral("DelWavAfterCnv");
const QString kExtractSpeechValue = QStringLiteral("ExtractSpeech");
const QString kExtractEmbeddedValue = QStringLiteral("ExtractEmbedded");
const QString kWaveAsFlacValue = QStringLiteral("WaveAsFlac");
const QString kStreamTimelineValue = QStringLiteral("StreamTimeline");
const QString kSoundtrackValue = QStringLiteral("Soundtrack");

const QString kWindowGroup = QStringLiteral("Window");
const QString kWidthValue = QStringLiteral("Width");
const QString kHeightValue = QStringLiteral("Height");
const QString kMaximizedValue = QStringLiteral("Maximized");
const QString kSwfColumnsValue = QStringLiteral("SwfColumns");
const QString kMp3ColumnsValue = QStringLiteral("Mp3Columns");
// Column widths outside these are not taken.
constexpr int kNarrowestColumn = 8;
constexpr int kWidestColumn = 8000;

// "30,120,80": one width a column; none when it is not that many widths.
std::optional<std::vector<int>> ColumnWidths(const QString& text, size_t columns) {
    const QStringList parts = text.split(',');
    // Empty parts count too: "30,,80" passes as three widths here and fails below, where the empty
    // part is no number. An empty text is one empty part.
    if (static_cast<size_t>(parts.size()) != columns) return std::nullopt;
    std::vector<int> widths;
    for (const QString& part : parts) {
        bool number = false;
        const int width = part.trimmed().toInt(&number);
        // One bad width refuses the whole text, so stored and present widths are never mixed
        // within a list. 8 and 8000 themselves are still taken.
        if (!number || width < kNarrowestColumn || width > kWidestColumn) return std::nullopt;
        widths.push_back(width);
    }
    return widths;
}

// The reverse of ColumnWidths: 30, 120 and 80 become "30,120,80".
QString ColumnText(const std::vector<int>& widths) {
    QStringList parts;
    for (const int width : widths) parts << QString::number(width);
    return parts.join(',');
}
const QString kNameByExportValue = QStringLiteral("NameByExport");

}  // namespace

// A value that is not found leaves its member as it was, so whatever m_folder and m_options hold
// before the call serves as the default.
void CSonfexDlg::LoadOptions() {
    const COptionsKey key(kOptionsGroup);
    if (!key.IsReadable()) return;

    if (const std::optional<QString> folder = key.QueryString(kFolderValue)) {
        QByteArray bytes = QFile::encodeName(*folder);
        // The folder ends at its first zero byte; without one, the whole length is kept.
        bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
        // A folder too long for a path buffer (its zero included) is not taken.
        if (static_cast<size_t>(bytes.size()) + 1 <= kPathBufferSize) m_folder = bytes.toStdString();
    }
    // Any number but zero means on: a stored 2 loads as true.
    if (const std::optional<int32_t> value = key.QueryInt(kAutoWave2Mp3Value)) m_options.AutoWave2Mp3 = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kDelWavAfterCnvValue)) m_options.DelWavAfterCnv = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kExtractSpeechValue)) m_options.ExtractSpeech = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kExtractEmbeddedValue)) m_options.ExtractEmbedded = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kWaveAsFlacValue)) m_options.WaveAsFlac = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kStreamTimelineValue)) m_options.StreamTimeline = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kSoundtrackValue)) m_options.Soundtrack = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kNameByExportValue)) m_options.NameByExport = *value != 0;
}

// Written at the moment they change; a store that cannot be written is ignored.
void CSonfexDlg::SaveOptions(unsigned mask) {
    if (mask == 0) return;
    COptionsKey key(kOptionsGroup);
    // The two bits are independent: one call can write the folder, the eight conversion options
    // together, or both. decodeName mirrors the encodeName in LoadOptions.
    if (mask & OPT_FOLDER) key.SetString(kFolderValue, QFile::decodeName(QByteArray::fromStdString(m_folder)));
    if (mask & OPT_CONVERT) {
        key.SetInt(kAutoWave2Mp3Value, m_options.AutoWave2Mp3);
        key.SetInt(kDelWavAfterCnvValue, m_options.DelWavAfterCnv);
        key.SetInt(kExtractSpeechValue, m_options.ExtractSpeech);
        key.SetInt(kExtractEmbeddedValue, m_options.ExtractEmbedded);
        key.SetInt(kWaveAsFlacValue, m_options.WaveAsFlac);
        key.SetInt(kStreamTimelineValue, m_options.StreamTimeline);
        key.SetInt(kSoundtrackValue, m_options.Soundtrack);
        key.SetInt(kNameByExportValue, m_options.NameByExport);
    }
    key.Flush();
}

// The columns must exist before this runs: the number of base widths decides how many stored
// widths are expected, and with no bases every stored text is refused.
void CSonfexDlg::LoadWindowSettings() {
    const COptionsKey key(kWindowGroup);
    if (!key.IsReadable()) return;
    const std::optional<int32_t> width = key.QueryInt(kWidthValue), height = key.QueryInt(kHeightValue);
    if (width && height) {
        // No larger than the screen's room, no smaller than the skin.
        QSize stored(*width, *height);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            stored = stored.boundedTo(screen->availableGeometry().size());
        // The minimum is applied last, so it wins over a smaller screen. With 1920 x 1040
        // available, a stored 3000 x 900 becomes 1920 x 900, if the minimum is no larger.
        resize(stored.expandedTo(minimumSize()));
    }
    if (const auto text = key.QueryString(kSwfColumnsValue))
        if (const auto widths = ColumnWidths(*text, m_swfColumnBases.size())) m_swfColumnBases = *widths;
    if (const auto text = key.QueryString(kMp3ColumnsValue))
        if (const auto widths = ColumnWidths(*text, m_mp3ColumnBases.size())) m_mp3ColumnBases = *widths;
    ApplyColumnWidths();
    // The state comes after the resize, so the stored size is the one the window returns to when
    // it is no longer maximized.
    if (const std::optional<int32_t> maximized = key.QueryInt(kMaximizedValue); maximized && *maximized != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CSonfexDlg::SaveWindowSettings() const {
    COptionsKey key(kWindowGroup);
    // A maximized or full-screen window stores the size it will return to, not the one it fills
    // now.
    const QSize normal = isMaximized() || isFullScreen() ? normalGeometry().size() : size();
    if (normal.isValid()) {
        key.SetInt(kWidthValue, normal.width());
        key.SetInt(kHeightValue, normal.height());
    }
    key.SetInt(kMaximizedValue, isMaximized() ? 1 : 0);
    // The bases are stored, not the widths on screen. In a list 680 wide, a file column with base
    // 120 shows at 220; storing 220 would add the share of 100 again at the next start.
    key.SetString(kSwfColumnsValue, ColumnText(m_swfColumnBases));
    key.SetString(kMp3ColumnsValue, ColumnText(m_mp3ColumnBases));
    key.Flush();
}
