#include "controls/AboutDlg.h"

#include "SonfexVersion.h"
#include "platform/DialogTemplate.h"
#include "platform/UserDialogs.h"
#include "platform/OptionsStore.h"
#include "res/Resources.h"

namespace {

constexpr int kIconSize = 32;  // an icon static shows the standard icon size
// Dialog units the links move up, closing the gap under the credit line to
// the room of one line.
constexpr int kLinksRaised = 59;

QString Setting(const char* key, const char* fallback) {
    const COptionsKey settings(QString::fromLatin1(CAboutDlg::kSettingsGroup));
    const std::optional<QString> value = settings.QueryString(QString::fromLatin1(key));
    return (value && !value->trimmed().isEmpty()) ? value->trimmed() : QString::fromLatin1(fallback);
}

// "Sonfex v" and the version the build was made as.
QString ProgramNameAndVersion() { return QStringLiteral("Sonfex v") + QLatin1String(kSonfexVersion); }

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : CDialog(parent),
      m_supportLink(this),
      m_homeLink(this),
      m_okButton(this),
      m_iconStatic(this),
      m_nameStatic(this),
      m_creditStatic(this) {
    CreateControls();
    InitDialog();
}

// Every control of the template at its rectangle, in tab order. The links
// sit under the credit line, and the box ends below them: the template's
// 70 units of empty space between the credit line and the links, and its
// height, shrink by kLinksRaised.
void CAboutDlg::CreateControls() {
    setWindowTitle(tr("关于 Sonfex"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Template 158: its controls in tab order.
    ApplyDialogTemplate(*this, 239, 127 - kLinksRaised,
                        {
                            {&m_okButton, IDOK, tr("确定"), 188, 7, 44, 14},
                            {&m_iconStatic, kNoControlId, {}, 7, 7, 21, 20},
                            {&m_nameStatic, kNoControlId, ProgramNameAndVersion(), 35, 8, 113, 8},
                            {&m_creditStatic, kNoControlId, tr("版权所有 (C) Sonfex 开发组"), 35, 20, 149, 9},
                            {&m_homeLink, IDC_HOME_LINK, tr("访问 Sonfex 主页"), 15, 99 - kLinksRaised, 217, 8},
                            {&m_supportLink, IDC_SUPPORT_LINK, tr("反馈与支持"), 15, 112 - kLinksRaised, 217, 8},
                        });
    m_okButton.setDefault(true);
    m_commands = {{IDOK, [this] { OnOK(); }}};
    IssueCommands({&m_okButton});
    // An icon static takes the size of its icon.
    m_iconStatic.setPixmap(LoadIconResource(IDR_MAINFRAME).pixmap(QSize(kIconSize, kIconSize), 1.0));
    m_iconStatic.resize(kIconSize, kIconSize);
    for (QLabel* text : {&m_nameStatic, &m_creditStatic}) {
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (QLabel* link : {static_cast<QLabel*>(&m_homeLink), static_cast<QLabel*>(&m_supportLink)})
        link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CAboutDlg::OnInitDialog() {
    // Attached as the template's controls are: each link's target is its text.
    m_supportLink.Attach();
    m_homeLink.Attach();
    m_homeLink.SetTarget(HomePageAddress());
    m_homeLink.SetUnderlineMode(1);
    m_supportLink.SetTarget(SupportMailTarget());
    m_supportLink.SetUnderlineMode(1);
    m_okButton.setFocus();
}

QString CAboutDlg::HomePageAddress() { return Setting(kHomePageKey, kDefaultHomePage); }

QString CAboutDlg::SupportMailAddress() { return Setting(kSupportMailKey, kDefaultSupportMail); }

QString CAboutDlg::SupportMailTarget() {
    const QString scheme = QStringLiteral("mailto:");
    QString address = SupportMailAddress();
    // A scheme in any letter case is the scheme: never a second one in front.
    if (address.startsWith(scheme, Qt::CaseInsensitive)) address.remove(0, scheme.size());
    return scheme + address;
}
