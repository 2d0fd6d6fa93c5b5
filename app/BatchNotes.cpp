/*
 * Gathers what failed or was passed over while movies were converted, and builds one text from it.
 * NoteOf reduces each result to a small note, Add sorts that note into the failures, the lost
 * sounds and the lists of movies, and Text puts together those that are not empty. A movie can
 * stand in several lists at once, but a refused one stands only among the failures. Each list that
 * is not empty ends in a line break, which the joining in Text relies on.
 */
#include "app/BatchNotes.h"

#include <algorithm>
#include <climits>

#include <QCoreApplication>

#include "app/ReasonText.h"
#include "platform/FileHelpers.h"

namespace {

// With the default of -1 Qt leaves %n alone; a count of zero or more fills it in and picks the
// plural form.
QString Tr(const char* text, int n = -1) { return QCoreApplication::translate("CSonfexDlg", text, nullptr, n); }

// "5 > 2": the binary data of the movie in binary data 5 that holds it.
QString BinaryDataIds(const std::vector<uint16_t>& ids) {
    QStringList numbers;
    for (const uint16_t id : ids) numbers << QString::number(id);
    return numbers.join(QStringLiteral(" > "));
}

}  // namespace

MovieNote NoteOf(const MovieResult& result, const ExtractOptions& options) {
    MovieNote note;
    note.refusal = result.refusal;
    note.stopped = result.stopped;
    note.unwritten = result.unwritten;
    // The condition picks which flag to set, so a hundred skipped sounds of one kind still leave a
    // single mark.
    for (const SkippedSound& sound : result.skipped) (sound.decodable ? note.speechSkipped : note.unknownSkipped) = true;
    note.embeddedNotSearched = !options.embedded && !result.embeddedMovies.empty();
    note.assetsNotWritten = !options.embedded && !result.audioAssets.empty();
    for (const EmbeddedMovieReport& report : result.embeddedReports) {
        if (report.refused) note.unread.push_back(report);
    }
    for (const SoundFileInfo& record : result.produced)
        if (record.origin.soundtrack && record.origin.soundtrack->scriptsLeftOut) note.scriptsLeftOut = true;
    note.moreUnread = result.moreRefused;
    return note;
}

void CBatchNotes::Add(const std::string& movie, const MovieNote& note) {
    const QString path = PathToText(movie);
    if (note.refusal) {
        m_failed.Add(ReasonText(note.refusal), path);
        return;
    }
    // No return here: a stopped movie goes on to the lists below, so its path can appear under
    // several headings.
    if (note.stopped) m_failed.Add(ReasonText(note.stopped), path);
    for (const UnwrittenSound& sound : note.unwritten) m_lost.Add(sound);
    QString unread;
    for (const EmbeddedMovieReport& report : note.unread) {
        unread += QStringLiteral("    ") +
                  Tr(QT_TRANSLATE_NOOP("CSonfexDlg", "二进制数据 %1 中的内嵌影片：%2"))
                      .arg(BinaryDataIds(report.embeddedIn), ReasonText(report.reason)) +
                  '\n';
    }
    // Past the first few, one line for each reason.
    for (const auto& [reason, count] : note.moreUnread.byReason) {
        // The count has 64 bits but %n takes an int, so a larger count is held at 2147483647.
        unread += QStringLiteral("    ") +
                  Tr(QT_TRANSLATE_N_NOOP("CSonfexDlg", "另有 %n 个内嵌影片：%1"), static_cast<int>(std::min<uint64_t>(count, INT32_MAX)))
                      .arg(ReasonText(reason)) +
                  '\n';
    }
    // Counts movies, not findings: a movie with two unread embedded movies adds its path, two
    // indented lines and 1 to the count.
    const auto add = [&path](Movies& movies, const QString& under = {}) {
        movies.lines += path + '\n' + under;
        ++movies.count;
    };
    if (note.speechSkipped) add(m_speech);
    if (note.embeddedNotSearched) add(m_embedded);
    if (note.assetsNotWritten) add(m_assets);
    if (note.unknownSkipped) add(m_unknown);
    if (!unread.isEmpty()) add(m_unread, unread);
    if (note.scriptsLeftOut) add(m_scripted);
}

QString CBatchNotes::Text() const {
    QStringList parts;
    if (!m_failed.IsEmpty()) parts << Tr(QT_TRANSLATE_N_NOOP("CSonfexDlg", "下面的影片转换失败。\n\n"), m_failed.Count()) + m_failed.Text();
    if (!m_lost.IsEmpty()) parts << m_lost.Text();
    const std::pair<const char*, const Movies*> passedOver[] = {
        {QT_TRANSLATE_N_NOOP("CSonfexDlg",
                             "下面的影片含有语音声音（Nellymoser、Speex、G.711），没有提取。\n"
                             "在“选项”中选中“提取语音声音（Nellymoser、Speex、G.711）”，\n"
                             "再转换一次即可提取。\n\n"),
         &m_speech},
        {QT_TRANSLATE_N_NOOP("CSonfexDlg",
                             "下面的影片含有内嵌影片，其中的声音没有提取。\n"
                             "在“选项”中选中“提取内嵌影片中的声音”，\n"
                             "再转换一次即可提取。\n\n"),
         &m_embedded},
        {QT_TRANSLATE_N_NOOP("CSonfexDlg",
                             "下面的影片的二进制数据中含有音频文件，没有写入。\n"
                             "在“选项”中选中“提取内嵌影片中的声音”，\n"
                             "再转换一次即可写入。\n\n"),
         &m_assets},
        {QT_TRANSLATE_N_NOOP("CSonfexDlg", "下面的影片含有无法解码的声音格式，这些声音没有提取。\n\n"), &m_unknown},
        {QT_TRANSLATE_N_NOOP("CSonfexDlg", "下面的影片中有内嵌影片无法读取，其中的声音没有提取。\n\n"), &m_unread},
        {QT_TRANSLATE_N_NOOP("CSonfexDlg",
                             "下面的影片含有脚本（ActionScript），导出的原声是不运行脚本时的声音：\n"
                             "脚本开始、停止或改变的声音不在其中。\n\n"),
         &m_scripted},
    };
    for (const auto& [words, movies] : passedOver) {
        // The table's strings are only marked for translation; they are looked up here, where the
        // count can choose the plural form.
        if (movies->count > 0) parts << Tr(words, movies->count) + movies->lines;
    }
    // Each part already ends in a line break, so this one makes a blank line between parts; no
    // parts give an empty text.
    return parts.join('\n');
}
