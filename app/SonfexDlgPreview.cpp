// Listening to a sound of the MP3 list inside the window: the strip under
// the list plays it and draws its waveform.
#include <algorithm>

#include "app/Resource.h"
#include "app/SonfexDlg.h"
#include "app/SoundPlayer.h"
#include "platform/AppTitle.h"
#include "platform/FileHelpers.h"
#include "platform/UserDialogs.h"

namespace {

constexpr int kStripGap = 4;  // pixels between the MP3 list and the strip

}  // namespace

void CSonfexDlg::OnPreviewSound() {
    if (m_preview.IsActive()) {
        StopPreview();
        return;
    }
    const std::vector<int> selected = m_mp3List.GetSelectedRows();
    if (selected.size() != 1) return;
    const int row = selected.front();
    if (!CSoundPlayer::HasAudioOutput()) {
        ShowMessage(this,
                    tr("没有找到音频输出设备，无法在窗口中试听。\n双击这个声音，可以用桌面的播放器打开它。"),
                    AppTitle(), MessageIcon::Warning);
        return;
    }
    const std::string path = m_mp3List.GetItemPath(row, 7);
    QString reason;
    if (!m_preview.Start(path, m_mp3List.GetItemText(row, 1), &reason)) {
        ShowMessage(this, tr("无法试听这个声音：\n\n%1\n\n%2").arg(PathToText(path), reason), AppTitle(),
                    MessageIcon::Warning);
        return;
    }
    LayoutLists();
}

void CSonfexDlg::StopPreview() {
    if (m_preview.IsActive() || m_preview.isVisible()) m_preview.Stop();
}

void CSonfexDlg::OnCancel() { StopPreview(); }

// While a sound plays the strip takes the bottom of the MP3 list's room.
void CSonfexDlg::LayoutLists() {
    QRect list = m_mp3ListPlace;
    if (m_preview.isVisible()) {
        const int strip = CPreviewStrip::kHeight;
        list.setHeight(std::max(0, list.height() - strip - kStripGap));
        m_preview.setGeometry(list.left(), list.bottom() + 1 + kStripGap, list.width(), strip);
    }
    m_mp3List.setGeometry(list);
}
