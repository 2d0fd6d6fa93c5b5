// The main window's commands that open a dialog of their own: the MP3 merge
// and the Options dialog.
#include <algorithm>

#include "app/ReasonText.h"
#include "app/OptionsDlg.h"
#include "app/SonfexDlg.h"
#include "app/MergeDlg.h"
#include "platform/AppTitle.h"
#include "platform/FileHelpers.h"
#include "platform/UserDialogs.h"

// The merge works on a copy of the records of the movie the MP3 list shows;
// nothing is written back.
const SwfItem* CSonfexDlg::MergeSource() const {
    if (m_mp3List.GetItemCount() == 0) return nullptr;
    return static_cast<const SwfItem*>(m_mp3List.GetRowData(0));
}

// The merge dialog opens on a movie with two MP3 files or more; otherwise
// the window says why there is nothing to merge.
void CSonfexDlg::OnMergeMp3() {
    const int selected = m_swfList.GetFirstSelectedRow();
    const SwfItem* item = MergeSource();
    if (item == nullptr && selected >= 0) item = static_cast<const SwfItem*>(m_swfList.GetRowData(selected));
    QString why;
    if (item == nullptr) {
        why = tr("请先在上面的列表中选择一个已转换的影片。");
    } else if (item->sounds.empty() && !item->failures.empty()) {
        why = tr("这个影片转换失败，没有可合并的 Mp3 文件：\n\n%1\n\n%2")
                  .arg(PathToText(item->path), ReasonsText(item->failures));
    } else {
        const auto mp3Files = std::count_if(item->sounds.begin(), item->sounds.end(),
                                            [](const SoundFileInfo& sound) { return sound.isMp3 == 1; });
        if (mp3Files < 2)
            why = tr("没有可合并的：这个影片有 %n 个 Mp3 文件，合并至少要两个。", nullptr, static_cast<int>(mp3Files));
    }
    if (!why.isEmpty()) {
        ShowMessage(this, why, AppTitle(), MessageIcon::Information);
        return;
    }
    CMergeDlg dlg(this);
    dlg.records = item->sounds;
    dlg.exec();
}

// The options change, and are stored, only when the user confirms.
void CSonfexDlg::OnOptions() {
    COptionsDlg dlg(this);
    dlg.m_autoWave2Mp3 = m_options.AutoWave2Mp3;
    dlg.m_delWavAfterCnv = m_options.DelWavAfterCnv;
    dlg.m_extractSpeech = m_options.ExtractSpeech;
    dlg.m_extractEmbedded = m_options.ExtractEmbedded;
    dlg.m_waveAsFlac = m_options.WaveAsFlac;
    dlg.m_streamTimeline = m_options.StreamTimeline;
    dlg.m_soundtrack = m_options.Soundtrack;
    dlg.m_nameByExport = m_options.NameByExport;
    if (dlg.exec() != QDialog::Accepted) return;
    m_options.AutoWave2Mp3 = dlg.m_autoWave2Mp3;
    m_options.DelWavAfterCnv = dlg.m_delWavAfterCnv;
    m_options.ExtractSpeech = dlg.m_extractSpeech;
    m_options.ExtractEmbedded = dlg.m_extractEmbedded;
    m_options.WaveAsFlac = dlg.m_waveAsFlac;
    m_options.StreamTimeline = dlg.m_streamTimeline;
    m_options.Soundtrack = dlg.m_soundtrack;
    m_options.NameByExport = dlg.m_nameByExport;
    SaveOptions(OPT_CONVERT);
}
