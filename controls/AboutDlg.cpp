#include "controls/AboutDlg.h"

#include "platform/DialogUnits.h"
#include "platform/OptionsStore.h"
#include "res/Resources.h"

namespace {

// Template 158 in dialog units.
constexpr int kTemplateWidth = 239;
constexpr int kTemplateHeight = 127;
constexpr int kIconSize = 32;  // an icon static shows the standard icon size

enum class Kind { DefaultButton, Icon, Text, Link };

struct ControlPlace {
    int id;  // 0: a static without an id
    Kind kind;
    const char* text;
    int left, top, width, height;
};

constexpr ControlPlace kControls[] = {
    {1, Kind::DefaultButton, "确定", 188, 7, 44, 14},
    {0, Kind::Icon, nullptr, 7, 7, 21, 20},
    {0, Kind::Text, "Sonfex v2.1", 35, 8, 113, 8},
    {0, Kind::Text, "版权所有 (C) Sonfex 开发组", 35, 20, 149, 9},
    {IDC_HOME_LINK, Kind::Link, "访问 Sonfex 主页", 15, 99, 217, 8},
    {IDC_SUPPORT_LINK, Kind::Link, "反馈与支持", 15, 112, 217, 8},
};

QString Setting(const char* key, const char* fallback) {
    const COptionsKey settings(QString::fromLatin1(CAboutDlg::kSettingsGroup));
    const std::optional<QString> value = settings.QueryString(QString::fromLatin1(key));
    return (value && !value->trimmed().isEmpty()) ? value->trimmed() : QString::fromLatin1(fallback);
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent),
      m_supportLink(this),
      m_homeLink(this),
      m_okButton(this),
      m_iconStatic(this),
      m_nameStatic(this),
      m_creditStatic(this) {
    CreateControls();
    OnInitDialog();
}

// Every control of the template at its rectangle, in tab order.
void CAboutDlg::CreateControls() {
    setWindowTitle(QStringLiteral("关于 Sonfex"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    setFixedSize(DialogUnitsToPixelsX(kTemplateWidth), DialogUnitsToPixelsY(kTemplateHeight));

    QLabel* texts[] = {&m_nameStatic, &m_creditStatic};
    int nextText = 0;
    for (const ControlPlace& place : kControls) {
        const QRect rect = DialogUnitsToPixels(place.left, place.top, place.width, place.height);
        const QString text = place.text ? QString::fromUtf8(place.text) : QString();
        QWidget* control = nullptr;
        switch (place.kind) {
        case Kind::DefaultButton:
            m_okButton.setText(text);
            m_okButton.setDefault(true);
            connect(&m_okButton, &QPushButton::clicked, this, &CAboutDlg::OnOK);
            control = &m_okButton;
            break;
        case Kind::Icon:
            m_iconStatic.setPixmap(LoadIconResource(IDR_MAINFRAME).pixmap(QSize(kIconSize, kIconSize), 1.0));
            control = &m_iconStatic;
            break;
        case Kind::Text: {
            QLabel* label = texts[nextText++];
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            control = label;
            break;
        }
        case Kind::Link: {
            CLinkStatic& link = place.id == IDC_HOME_LINK ? m_homeLink : m_supportLink;
            link.setText(text);
            link.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            control = &link;
            break;
        }
        }
        if (place.id != 0) control->setObjectName(QString::number(place.id));
        // An icon static takes the size of its icon.
        control->setGeometry(place.kind == Kind::Icon ? QRect(rect.topLeft(), QSize(kIconSize, kIconSize)) : rect);
    }
}

bool CAboutDlg::OnInitDialog() {
    // Attached as the template's controls are: each link's target is its text.
    m_supportLink.Attach();
    m_homeLink.Attach();
    m_homeLink.SetTarget(HomePageAddress());
    m_homeLink.SetUnderlineMode(1);
    m_supportLink.SetTarget(SupportMailTarget());
    m_supportLink.SetUnderlineMode(1);
    m_okButton.setFocus();
    return true;
}

QWidget* CAboutDlg::GetDlgItem(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString CAboutDlg::HomePageAddress() { return Setting(kHomePageKey, kDefaultHomePage); }

QString CAboutDlg::SupportMailAddress() { return Setting(kSupportMailKey, kDefaultSupportMail); }

QString CAboutDlg::SupportMailTarget() {
    const QString address = SupportMailAddress();
    if (address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) return address;
    return QStringLiteral("mailto:") + address;
}
