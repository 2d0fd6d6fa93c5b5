/*
 * Groups files by the text of the reason they failed for and prints each group under that reason.
 * CLostSounds sits on top: it turns a sound into a reason and a path, hands them to one of four
 * reports by what happened to the sound, and later prints the reports that hold something.
 */
#include "app/FailureReport.h"

#include <QCoreApplication>

#include "app/ReasonText.h"
#include "platform/FileHelpers.h"

namespace {

QString Tr(const char* text, int n = -1) { return QCoreApplication::translate("CSonfexDlg", text, nullptr, n); }

}  // namespace

void CFailureReport::Add(const QString& reason, const QString& file) {
    // The index is taken before the group is pushed, so a new reason maps to the slot it is about
    // to fill, while a known reason keeps its old one. Reasons A, B, A give 0, 1, 0: two groups,
    // three files counted.
    const auto [found, added] = m_groupOf.try_emplace(reason, m_groups.size());
    if (added) m_groups.push_back({reason, {}});
    m_groups[found->second].files << file;
    ++m_count;
}

QString CFailureReport::Text() const {
    QString text;
    for (const Group& group : m_groups) {
        if (!text.isEmpty()) text += '\n';
        text += group.reason + '\n';
        for (const QString& file : group.files) text += QStringLiteral("    ") + file + '\n';
    }
    return text;
}

void CLostSounds::Add(const UnwrittenSound& sound) {
    const QString path = PathToText(sound.path);
    switch (sound.kind) {
    case UnwrittenSound::Kind::NotWritten: m_notWritten.Add(ReasonText(sound.reason), path); break;
    case UnwrittenSound::Kind::Cut: m_cut.Add(ReasonText(sound.reason), path); break;
    // The converted name is part of the reason, so two sounds share a group only when both name
    // and reason match.
    case UnwrittenSound::Kind::NotConverted:
        // The MP3 or FLAC file it could not become, and why.
        (sound.convertedTo == SoundFileFormat::Flac ? m_notFlac : m_notMp3)
            .Add(Tr(QT_TRANSLATE_NOOP("CSonfexDlg", "%1：%2")).arg(PathToText(sound.convertedName), ReasonText(sound.reason)),
                 path);
        break;
    }
}

QString CLostSounds::Text() const {
    const std::pair<const char*, const CFailureReport*> parts[] = {
        {QT_TRANSLATE_N_NOOP("CSonfexDlg", "下面的声音没有保存。"), &m_notWritten},
        {QT_TRANSLATE_N_NOOP("CSonfexDlg", "下面的声音没有完整保存。"), &m_cut},
        {QT_TRANSLATE_N_NOOP("CSonfexDlg", "下面的声音没有转换为 mp3，保留为 wave 文件。"), &m_notMp3},
        {QT_TRANSLATE_N_NOOP("CSonfexDlg", "下面的声音没有转换为 flac，保留为 wave 文件。"), &m_notFlac},
    };
    QStringList shown;
    for (const auto& [headline, report] : parts) {
        if (!report->IsEmpty()) shown << Tr(headline, report->Count()) + QStringLiteral("\n\n") + report->Text();
    }
    // A single part stands alone under its own headline; the general headline comes only with two
    // or more.
    if (shown.size() <= 1) return shown.join(QString());
    return Tr(QT_TRANSLATE_NOOP("CSonfexDlg", "有些声音没有照常保存。")) + QStringLiteral("\n\n") + shown.join('\n');
}
