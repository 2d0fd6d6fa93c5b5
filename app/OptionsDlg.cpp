#include "app/OptionsDlg.h"

#include <QShowEvent>

#include "platform/DialogUnits.h"
#include "platform/UserDialogs.h"

namespace {

// Template 206 in dialog units: the window and its controls in tab order.
constexpr int kTemplateWidth = 221;
constexpr int kTemplateHeight = 91;
constexpr int kNoId = -1;  // the group box

struct ControlPlace {
    int id;
    const char* text;
    int left, top, width, height;
};

constexpr ControlPlace kControls[] = {
    {kNoId, "转换选项", 7, 7, 207, 52},
    {COptionsDlg::IDC_AUTO_WAVE2MP3, "自动转换 wave 为 mp3(&A)。", 15, 25, 192, 10},
    {COptionsDlg::IDC_DEL_WAV_AFTER_CNV, "转换为 mp3 后删除 wave 文件。", 15, 42, 192, 10},
    {IDOK, "确定", 104, 70, 47, 14},
    {IDCANCEL, "取消", 160, 70, 47, 14},
};

}  // namespace

COptionsDlg::COptionsDlg(QWidget* parent)
    : QDialog(parent),
      m_group(this),
      m_autoWave2Mp3Check(this),
      m_delWavAfterCnvCheck(this),
      m_okButton(this),
      m_cancelButton(this) {
    CreateControls();
}

void COptionsDlg::CreateControls() {
    setWindowTitle(QStringLiteral("选项"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    setFixedSize(DialogUnitsToPixelsX(kTemplateWidth), DialogUnitsToPixelsY(kTemplateHeight));

    const std::map<int, QWidget*> controls = {
        {kNoId, &m_group},
        {IDC_AUTO_WAVE2MP3, &m_autoWave2Mp3Check},
        {IDC_DEL_WAV_AFTER_CNV, &m_delWavAfterCnvCheck},
        {IDOK, &m_okButton},
        {IDCANCEL, &m_cancelButton},
    };
    QWidget* previous = nullptr;
    for (const ControlPlace& place : kControls) {
        QWidget* control = controls.at(place.id);
        control->setGeometry(DialogUnitsToPixels(place.left, place.top, place.width, place.height));
        if (place.id == kNoId) {
            m_group.setTitle(QString::fromUtf8(place.text));
            m_group.lower();  // a frame behind the boxes it surrounds
            continue;
        }
        control->setObjectName(QString::number(place.id));
        if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(QString::fromUtf8(place.text));
        if (previous != nullptr) setTabOrder(previous, control);
        previous = control;
    }

    m_okButton.setDefault(true);
    m_commands = {
        {IDOK, [this] { OnOK(); }},
        {IDCANCEL, [this] { OnCancel(); }},
    };
    for (QPushButton* button : {&m_okButton, &m_cancelButton}) {
        const int id = button->objectName().toInt();
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }
}

void COptionsDlg::OnCommand(int id) {
    const auto found = m_commands.find(id);
    if (found != m_commands.end()) found->second();
}

QWidget* COptionsDlg::GetDlgItem(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void COptionsDlg::showEvent(QShowEvent* event) {
    if (!m_initialised) OnInitDialog();
    QDialog::showEvent(event);
}

void COptionsDlg::OnInitDialog() {
    if (m_initialised) return;
    m_initialised = true;
    UpdateData(false);
    m_autoWave2Mp3Check.setFocus();
}

void COptionsDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_autoWave2Mp3 = m_autoWave2Mp3Check.isChecked() ? 1 : 0;
        m_delWavAfterCnv = m_delWavAfterCnvCheck.isChecked() ? 1 : 0;
    } else {
        m_autoWave2Mp3Check.setChecked(m_autoWave2Mp3 != 0);
        m_delWavAfterCnvCheck.setChecked(m_delWavAfterCnv != 0);
    }
}

void COptionsDlg::OnOK() {
    UpdateData(true);
    QDialog::accept();
}

void COptionsDlg::OnCancel() { QDialog::reject(); }
