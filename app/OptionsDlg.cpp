/*
 * Lets the user edit the conversion options as check boxes, with the values themselves held in
 * integer members. OnInitDialog copies the members into the boxes, the user changes only the
 * boxes, and OnOK copies them back before the dialog closes. Cancelling skips that last copy, so
 * the members keep what they held. The MP3 and FLAC boxes are tied together by signal handlers,
 * and the order in which UpdateData fills the boxes depends on those handlers being connected
 * already.
 */
#include "app/OptionsDlg.h"

#include "platform/DialogTemplate.h"
#include "platform/UserDialogs.h"

// The controls are members as well as children of the dialog. They are destroyed before the base
// class and leave its list of children by themselves, so Qt does not delete them a second time.
COptionsDlg::COptionsDlg(QWidget* parent)
    : CDialog(parent),
      m_group(this),
      m_autoWave2Mp3Check(this),
      m_delWavAfterCnvCheck(this),
      m_waveAsFlacCheck(this),
      m_extractGroup(this),
      m_extractSpeechCheck(this),
      m_extractEmbeddedCheck(this),
      m_streamTimelineCheck(this),
      m_soundtrackCheck(this),
      m_nameByExportCheck(this),
      m_okButton(this),
      m_cancelButton(this) {
    CreateControls();
}

void COptionsDlg::CreateControls() {
    setWindowTitle(tr("选项"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Template 206, its two boxes where they always were, with FLAC below
    // them, and a second group for what an extraction writes: its controls
    // in tab order.
    ApplyDialogTemplate(*this, 221, 213,
                        {
                            {&m_group, kNoControlId, tr("转换选项"), 7, 7, 207, 69},
                            {&m_autoWave2Mp3Check, IDC_AUTO_WAVE2MP3, tr("自动转换 wave 为 mp3(&A)。"), 15, 25, 192, 10},
                            {&m_delWavAfterCnvCheck, IDC_DEL_WAV_AFTER_CNV, tr("转换为 mp3 后删除 wave 文件(&D)。"), 15, 42, 192, 10},
                            {&m_waveAsFlacCheck, IDC_WAVE_AS_FLAC, tr("以 flac 代替 wave 保存（无损压缩）(&F)"), 15, 59, 192, 10},
                            {&m_extractGroup, kNoControlId, tr("提取选项"), 7, 82, 207, 103},
                            {&m_extractSpeechCheck, IDC_EXTRACT_SPEECH, tr("提取语音声音（Nellymoser、Speex、G.711）(&S)"), 15, 100, 192, 10},
                            {&m_extractEmbeddedCheck, IDC_EXTRACT_EMBEDDED, tr("提取内嵌影片中的声音(&E)"), 15, 117, 192, 10},
                            {&m_streamTimelineCheck, IDC_STREAM_TIMELINE, tr("声音流按时间轴对齐(&T)"), 15, 134, 192, 10},
                            {&m_soundtrackCheck, IDC_SOUNDTRACK, tr("导出影片原声（混音）(&M)"), 15, 151, 192, 10},
                            {&m_nameByExportCheck, IDC_NAME_BY_EXPORT, tr("按导出名称命名声音文件(&N)"), 15, 168, 192, 10},
                            {&m_okButton, IDOK, tr("确定"), 104, 192, 47, 14},
                            {&m_cancelButton, IDCANCEL, tr("取消"), 160, 192, 47, 14},
                        });
    m_group.lower();  // frames behind the boxes they surround
    m_extractGroup.lower();
    // A sound becomes MP3 or FLAC, not both: checking one box clears the other.
    connect(&m_autoWave2Mp3Check, &QCheckBox::toggled, this, [this](bool on) {
        // Clearing the other box fires its handler too, but with false, which does nothing, so the
        // two do not call each other in circles. Both boxes may be clear at once.
        if (on) m_waveAsFlacCheck.setChecked(false);
    });
    connect(&m_waveAsFlacCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on) m_autoWave2Mp3Check.setChecked(false);
    });

    m_okButton.setDefault(true);
    m_commands = {
        {IDOK, [this] { OnOK(); }},
        {IDCANCEL, [this] { OnCancel(); }},
    };
    IssueCommands({&m_okButton, &m_cancelButton});
}

void COptionsDlg::OnInitDialog() {
    UpdateData(false);
    m_autoWave2Mp3Check.setFocus();
}

// With true the boxes are read into the members, with false the members are shown in the boxes.
// Anything but zero shows as checked and is read back as 1, so a stored 5 becomes 1 after OK.
void COptionsDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_autoWave2Mp3 = m_autoWave2Mp3Check.isChecked() ? 1 : 0;
        m_delWavAfterCnv = m_delWavAfterCnvCheck.isChecked() ? 1 : 0;
        m_extractSpeech = m_extractSpeechCheck.isChecked() ? 1 : 0;
        m_extractEmbedded = m_extractEmbeddedCheck.isChecked() ? 1 : 0;
        m_waveAsFlac = m_waveAsFlacCheck.isChecked() ? 1 : 0;
        m_streamTimeline = m_streamTimelineCheck.isChecked() ? 1 : 0;
        m_soundtrack = m_soundtrackCheck.isChecked() ? 1 : 0;
        m_nameByExport = m_nameByExportCheck.isChecked() ? 1 : 0;
    } else {
        // FLAC first: where both are set, the MP3 box (the original option) holds.
        m_waveAsFlacCheck.setChecked(m_waveAsFlac != 0);
        // With both members at 1, the line above checks FLAC, then this one checks MP3, whose
        // handler clears FLAC again. The FLAC member itself stays 1 until OK reads the boxes and
        // makes it 0. With MP3 at 0 no box is newly checked here, and FLAC stays as set.
        m_autoWave2Mp3Check.setChecked(m_autoWave2Mp3 != 0);
        m_delWavAfterCnvCheck.setChecked(m_delWavAfterCnv != 0);
        m_extractSpeechCheck.setChecked(m_extractSpeech != 0);
        m_extractEmbeddedCheck.setChecked(m_extractEmbedded != 0);
        m_streamTimelineCheck.setChecked(m_streamTimeline != 0);
        m_soundtrackCheck.setChecked(m_soundtrack != 0);
        m_nameByExportCheck.setChecked(m_nameByExport != 0);
    }
}

void COptionsDlg::OnOK() {
    // The boxes must be read before accept() ends the dialog, so that whoever ran it finds the new
    // values in the members.
    UpdateData(true);
    QDialog::accept();
}

void COptionsDlg::OnCancel() { QDialog::reject(); }
