// The main window's commands that open a dialog of their own: the MP3 merge
// and the Options dialog.
#include "app/OptionsDlg.h"
#include "app/SonfexDlg.h"
#include "app/MergeDlg.h"

// The merge works on a copy of the records of the movie the MP3 list shows;
// nothing is written back.
const SwfItem* CSonfexDlg::MergeSource() const {
    if (m_mp3List.GetItemCount() == 0) return nullptr;
    return static_cast<const SwfItem*>(m_mp3List.GetRowData(0));
}

void CSonfexDlg::OnMergeMp3() {
    const SwfItem* item = MergeSource();
    if (item == nullptr) return;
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
    dlg.m_nameByExport = m_options.NameByExport;
    if (dlg.exec() != QDialog::Accepted) return;
    m_options.AutoWave2Mp3 = dlg.m_autoWave2Mp3;
    m_options.DelWavAfterCnv = dlg.m_delWavAfterCnv;
    m_options.ExtractSpeech = dlg.m_extractSpeech;
    m_options.ExtractEmbedded = dlg.m_extractEmbedded;
    m_options.NameByExport = dlg.m_nameByExport;
    SaveOptions(OPT_CONVERT);
}
