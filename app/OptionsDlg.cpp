#include "app/OptionsDlg.h"

#include "platform/DialogTemplate.h"
#include "platform/UserDialogs.h"

COptionsDlg::COptionsDlg(QWidget* parent)
    : CDialog(parent),
      m_group(this),
      m_autoWave2Mp3Check(this),
      m_delWavAfterCnvCheck(this),
      m_extractSpeechCheck(this),
      m_extractEmbeddedCheck(this),
      m_nameByExportCheck(this),
      m_okButton(this),
      m_cancelButton(this) {
    CreateControls();
}

void COptionsDlg::CreateControls() {
    setWindowTitle(tr("选项"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Template 206, with a third, a fourth and a fifth box below the other two: its controls in tab order.
    ApplyDialogTemplate(*this, 221, 142,
                        {
                            {&m_group, kNoControlId, tr("转换选项"), 7, 7, 207, 103},
                            {&m_autoWave2Mp3Check, IDC_AUTO_WAVE2MP3, tr("自动转换 wave 为 mp3(&A)。"), 15, 25, 192, 10},
                            {&m_delWavAfterCnvCheck, IDC_DEL_WAV_AFTER_CNV, tr("转换为 mp3 后删除 wave 文件。"), 15, 42, 192, 10},
                            {&m_extractSpeechCheck, IDC_EXTRACT_SPEECH, tr("提取语音声音（Nellymoser、Speex、G.711）"), 15, 59, 192, 10},
                            {&m_extractEmbeddedCheck, IDC_EXTRACT_EMBEDDED, tr("提取内嵌影片中的声音"), 15, 76, 192, 10},
                            {&m_nameByExportCheck, IDC_NAME_BY_EXPORT, tr("按导出名称命名声音文件(&N)"), 15, 93, 192, 10},
                            {&m_okButton, IDOK, tr("确定"), 104, 121, 47, 14},
                            {&m_cancelButton, IDCANCEL, tr("取消"), 160, 121, 47, 14},
                        });
    m_group.lower();  // a frame behind the boxes it surrounds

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

void COptionsDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_autoWave2Mp3 = m_autoWave2Mp3Check.isChecked() ? 1 : 0;
        m_delWavAfterCnv = m_delWavAfterCnvCheck.isChecked() ? 1 : 0;
        m_extractSpeech = m_extractSpeechCheck.isChecked() ? 1 : 0;
        m_extractEmbedded = m_extractEmbeddedCheck.isChecked() ? 1 : 0;
        m_nameByExport = m_nameByExportCheck.isChecked() ? 1 : 0;
    } else {
        m_autoWave2Mp3Check.setChecked(m_autoWave2Mp3 != 0);
        m_delWavAfterCnvCheck.setChecked(m_delWavAfterCnv != 0);
        m_extractSpeechCheck.setChecked(m_extractSpeech != 0);
        m_extractEmbeddedCheck.setChecked(m_extractEmbedded != 0);
        m_nameByExportCheck.setChecked(m_nameByExport != 0);
    }
}

void COptionsDlg::OnOK() {
    UpdateData(true);
    QDialog::accept();
}

void COptionsDlg::OnCancel() { QDialog::reject(); }
