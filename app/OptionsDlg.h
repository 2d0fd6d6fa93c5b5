#pragma once

#include <cstdint>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "platform/Dialog.h"

// The Options dialog: the conversion options as check boxes, in two groups:
// the files a sound becomes (MP3, or FLAC: the two boxes exclude each
// other) and what an extraction writes.
//
// The caller sets the members, runs the dialog with exec() and takes the
// members back when it returns QDialog::Accepted (OK). Cancel, Esc and the
// window's close button change no member.
class COptionsDlg : public CDialog {
    Q_OBJECT

public:
    // Template 206 and its controls (OK and Cancel are IDOK and IDCANCEL).
    enum : int {
        IDD = 206,
        IDC_AUTO_WAVE2MP3 = 1017,
        IDC_DEL_WAV_AFTER_CNV = 1027,
        IDC_EXTRACT_SPEECH = 1028,
        IDC_EXTRACT_EMBEDDED = 1029,
        IDC_WAVE_AS_FLAC = 1030,
        IDC_STREAM_TIMELINE = 1031,
        IDC_SOUNDTRACK = 1032,
        IDC_NAME_BY_EXPORT = 1033,
    };

    explicit COptionsDlg(QWidget* parent = nullptr);

    // Moves the members into the check boxes (false) or the check boxes into
    // the members (true).
    void UpdateData(bool saveAndValidate);

    // OK (also Enter) takes the check boxes and ends with Accepted; Cancel ends
    // with Rejected and takes nothing.
    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    int32_t m_autoWave2Mp3 = 0;    // check box 1017, 0 or 1
    int32_t m_delWavAfterCnv = 0;  // check box 1027, 0 or 1
    int32_t m_extractSpeech = 0;   // check box 1028, 0 or 1
    int32_t m_extractEmbedded = 0; // check box 1029, 0 or 1
    int32_t m_waveAsFlac = 0;      // check box 1030, 0 or 1
    int32_t m_streamTimeline = 0;  // check box 1031, 0 or 1
    int32_t m_soundtrack = 0;      // check box 1032, 0 or 1
    int32_t m_nameByExport = 0;    // check box 1033, 0 or 1

    QGroupBox m_group;
    QCheckBox m_autoWave2Mp3Check;
    QCheckBox m_delWavAfterCnvCheck;
    QCheckBox m_waveAsFlacCheck;
    QGroupBox m_extractGroup;
    QCheckBox m_extractSpeechCheck;
    QCheckBox m_extractEmbeddedCheck;
    QCheckBox m_streamTimelineCheck;
    QCheckBox m_soundtrackCheck;
    QCheckBox m_nameByExportCheck;
    QPushButton m_okButton;
    QPushButton m_cancelButton;

protected:
    // The members go into the check boxes.
    void OnInitDialog() override;

private:
    void CreateControls();
};
