// The options kept between runs: the last folder added and the conversion options.
#include <QFile>

#include "app/SonfexDlg.h"
#include "platform/FileHelpers.h"
#include "platform/OptionsStore.h"

namespace {

const QString kOptionsGroup = QStringLiteral("Options");
const QString kFolderValue = QStringLiteral("文件夹");
const QString kAutoWave2Mp3Value = QStringLiteral("AutoWave2Mp3");
const QString kDelWavAfterCnvValue = QStringLiteral("DelWavAfterCnv");
const QString kExtractSpeechValue = QStringLiteral("ExtractSpeech");
const QString kExtractEmbeddedValue = QStringLiteral("ExtractEmbedded");
const QString kNameByExportValue = QStringLiteral("NameByExport");

}  // namespace

void CSonfexDlg::LoadOptions() {
    const COptionsKey key(kOptionsGroup);
    if (!key.IsReadable()) return;

    if (const std::optional<QString> folder = key.QueryString(kFolderValue)) {
        QByteArray bytes = QFile::encodeName(*folder);
        bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
        // A folder too long for a path buffer (its zero included) is not taken.
        if (static_cast<size_t>(bytes.size()) + 1 <= kPathBufferSize) m_folder = bytes.toStdString();
    }
    if (const std::optional<int32_t> value = key.QueryInt(kAutoWave2Mp3Value)) m_options.AutoWave2Mp3 = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kDelWavAfterCnvValue)) m_options.DelWavAfterCnv = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kExtractSpeechValue)) m_options.ExtractSpeech = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kExtractEmbeddedValue)) m_options.ExtractEmbedded = *value != 0;
    if (const std::optional<int32_t> value = key.QueryInt(kNameByExportValue)) m_options.NameByExport = *value != 0;
}

// Written at the moment they change; a store that cannot be written is ignored.
void CSonfexDlg::SaveOptions(unsigned mask) {
    if (mask == 0) return;
    COptionsKey key(kOptionsGroup);
    if (mask & OPT_FOLDER) key.SetString(kFolderValue, QFile::decodeName(QByteArray::fromStdString(m_folder)));
    if (mask & OPT_CONVERT) {
        key.SetInt(kAutoWave2Mp3Value, m_options.AutoWave2Mp3);
        key.SetInt(kDelWavAfterCnvValue, m_options.DelWavAfterCnv);
        key.SetInt(kExtractSpeechValue, m_options.ExtractSpeech);
        key.SetInt(kExtractEmbeddedValue, m_options.ExtractEmbedded);
        key.SetInt(kNameByExportValue, m_options.NameByExport);
    }
    key.Flush();
}
