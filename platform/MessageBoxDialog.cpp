#include "platform/MessageBoxDialog.h"

#include <algorithm>

#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace {

// The share of the screen's free area the box may take, frame included: what
// is left holds the window manager's title bar and borders.
constexpr double kScreenShare = 0.85;
// The box's own frame around the client area, which Qt learns only once
// the window is shown; the title bar of common window managers fits in it.
constexpr int kFrameAllowance = 40;
// Room between the text and the scroll bar beside it.
constexpr int kTextGap = 6;

// The headline of a text and the rest: split at its first blank line, when
// something follows it.
std::pair<QString, QString> SplitHeadline(const QString& text) {
    const qsizetype blank = text.indexOf(QStringLiteral("\n\n"));
    if (blank <= 0 || text.mid(blank + 2).trimmed().isEmpty()) return {QString(), text};
    return {text.left(blank), text.mid(blank + 2)};
}

QStyle::StandardPixmap IconPixmap(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QStyle::SP_MessageBoxInformation;
    case MessageIcon::Warning: return QStyle::SP_MessageBoxWarning;
    case MessageIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case MessageIcon::Error: return QStyle::SP_MessageBoxCritical;
    case MessageIcon::None: break;
    }
    return QStyle::SP_CustomBase;
}

struct ButtonAnswer {
    QDialogButtonBox::StandardButton button;
    int answer;
};

std::vector<ButtonAnswer> ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return {{QDialogButtonBox::Ok, IDOK}};
    case MessageButtons::OkCancel: return {{QDialogButtonBox::Ok, IDOK}, {QDialogButtonBox::Cancel, IDCANCEL}};
    case MessageButtons::YesNo: return {{QDialogButtonBox::Yes, IDYES}, {QDialogButtonBox::No, IDNO}};
    case MessageButtons::YesNoCancel:
        return {{QDialogButtonBox::Yes, IDYES}, {QDialogButtonBox::No, IDNO}, {QDialogButtonBox::Cancel, IDCANCEL}};
    }
    return {{QDialogButtonBox::Ok, IDOK}};
}

}  // namespace

MessageBoxDialog::MessageBoxDialog(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                                   MessageButtons buttons)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_icon(this),
      m_headline(SplitHeadline(text).first, this),
      m_textArea(this),
      m_text(SplitHeadline(text).second),
      m_buttons(this),
      m_buttonSet(buttons) {
    setWindowTitle(caption);
    setModal(true);

    if (icon != MessageIcon::None) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        m_icon.setPixmap(style()->standardIcon(IconPixmap(icon), nullptr, this).pixmap(size, size));
    }
    m_icon.setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    for (QLabel* label : {&m_headline, &m_text}) {
        label->setTextFormat(Qt::PlainText);  // a path with "<" in it is no markup
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_headline.setVisible(!m_headline.text().isEmpty());
    m_text.setContentsMargins(0, 0, kTextGap, 0);  // clear of a scroll bar
    m_textArea.setWidget(&m_text);
    m_textArea.setWidgetResizable(true);
    m_textArea.setFrameShape(QFrame::NoFrame);
    m_textArea.setBackgroundRole(QPalette::Window);
    m_textArea.viewport()->setAutoFillBackground(false);
    m_text.setAutoFillBackground(false);

    for (const ButtonAnswer& entry : ButtonsOf(buttons)) {
        QPushButton* button = m_buttons.addButton(entry.button);
        const int answer = entry.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            done(answer);
        });
    }
    // The first button (OK or Yes) is the default, as in a standard message box.
    if (!m_buttons.buttons().isEmpty()) {
        auto* first = static_cast<QPushButton*>(m_buttons.button(ButtonsOf(buttons).front().button));
        first->setDefault(true);
        first->setFocus();
    }

    auto* layout = new QGridLayout(this);
    layout->addWidget(&m_icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(&m_headline, 0, 1);
    layout->addWidget(&m_textArea, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(&m_buttons, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    // The blank line between the headline and the rest.
    m_headline.setContentsMargins(0, 0, 0, fontMetrics().lineSpacing());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FitTextToScreen();
}

// The text area is as large as the text, up to what the screen leaves once
// the icon, the headline, the buttons and the margins have their room;
// beyond that it scrolls, with room made for the scroll bar so that no
// column of the text hides under it. A scroll bar shows only where there is
// something to scroll.
void MessageBoxDialog::FitTextToScreen() {
    const QWidget* anchor = parentWidget() != nullptr ? parentWidget() : this;
    const QScreen* screen = anchor->screen() != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);

    const QSize text = m_text.sizeHint();
    m_textArea.setFixedSize(text);
    // What the rest of the box takes: the icon, the buttons, margins and
    // spacing, and the headline's height (its width shares the text's column).
    const QSize total = layout()->totalSizeHint();
    const int headlineWidth = m_headline.isVisibleTo(this) ? m_headline.sizeHint().width() : 0;
    const int restWidth = total.width() - std::max(text.width(), headlineWidth);
    const int restHeight = total.height() - text.height();
    const int maxWidth = std::max(static_cast<int>(area.width() * kScreenShare) - restWidth, 1);
    const int maxHeight = std::max(static_cast<int>(area.height() * kScreenShare) - kFrameAllowance - restHeight, 1);

    const int barWidth = m_textArea.verticalScrollBar()->sizeHint().width();
    const int barHeight = m_textArea.horizontalScrollBar()->sizeHint().height();
    bool tall = text.height() > maxHeight;
    const bool wide = text.width() + (tall ? barWidth : 0) > maxWidth;
    tall = tall || (wide && text.height() + barHeight > maxHeight);
    m_textArea.setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_textArea.setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QSize shown(std::min(text.width() + (tall ? barWidth : 0), maxWidth),
                      std::min(text.height() + (wide ? barHeight : 0), maxHeight));
    m_textArea.setFixedSize(shown);

    // A headline wider than the box may be is broken into lines.
    if (headlineWidth > maxWidth) {
        m_headline.setWordWrap(true);
        m_headline.setFixedWidth(maxWidth);
    }
}

void MessageBoxDialog::reject() {
    switch (m_buttonSet) {
    case MessageButtons::Ok: m_answer = IDOK; break;
    case MessageButtons::YesNo: m_answer = IDNO; break;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: m_answer = IDCANCEL; break;
    }
    QDialog::reject();
}
