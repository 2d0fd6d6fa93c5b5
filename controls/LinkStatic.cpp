/*
 * Turns a label into a link that lights up under the mouse and opens its target on a left click.
 * Attach has to run once before the link reacts; until then the setters only store what they are
 * given. Flags for hovering and visited decide the text colour, and the underline mode decides the
 * font. A click goes to the desktop's opener first; if that reports a failure, the web-page
 * program is tried, and a message box appears when that fails as well.
 */
#include "controls/LinkStatic.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QTimerEvent>

#include "platform/AppTitle.h"
#include "platform/DesktopEntry.h"
#include "platform/HtmlHandler.h"
#include "platform/Shell.h"
#include "platform/UserDialogs.h"

namespace {

// Pairs a result code of an open attempt with its message. Results above 32 mean success in this
// file, so the table holds codes up to 32 only.
struct OpenError {
    int code;
    const char* text;
};

// QT_TRANSLATE_NOOP only marks the texts for translation; OpenErrorText translates them when one
// is shown. The context must stay the class name, or tr would not find them.
constexpr OpenError kOpenErrors[] = {
    {0, QT_TRANSLATE_NOOP("CLinkStatic", "操作系统内存或资源不足。")},
    {2, QT_TRANSLATE_NOOP("CLinkStatic", "指定文件没找到。")},
    {3, QT_TRANSLATE_NOOP("CLinkStatic", "指定路径没找到。")},
    {5, QT_TRANSLATE_NOOP("CLinkStatic", "操作系统拒绝访问指定文件。")},
    {8, QT_TRANSLATE_NOOP("CLinkStatic", "没有足够内存完成操作。")},
    {11, QT_TRANSLATE_NOOP("CLinkStatic", ".EXE 文件损坏(无 Win32 .EXE 或者 .EXE 文件镜像错误)。")},
    {26, QT_TRANSLATE_NOOP("CLinkStatic", "发生共享冲突。")},
    {27, QT_TRANSLATE_NOOP("CLinkStatic", "文件名关联不正确或无效。")},
    {28, QT_TRANSLATE_NOOP("CLinkStatic", "因为超时，DDE 处理不能完成。")},
    {29, QT_TRANSLATE_NOOP("CLinkStatic", "DDE 处理失败。")},
    {30, QT_TRANSLATE_NOOP("CLinkStatic", "DDE 处理不能完成，因为正有其它 DDE 处理在进行。")},
    {31, QT_TRANSLATE_NOOP("CLinkStatic", "应用程序没被给出的\n文件扩展名关联。")},
    {32, QT_TRANSLATE_NOOP("CLinkStatic", "没找到指定的动态链接库。")},
};

// Where the open command takes the address: its placeholder, in quotes if the
// command has it so anywhere, else bare; npos when it has none. "%%" is a
// percent sign, not the start of a placeholder.
size_t PlaceholderAt(const std::string& command) {
    // The first bare placeholder is only remembered while the search goes on, since a quoted one
    // further along wins. For browser "%u" the result is 8, the opening quote, so that cutting
    // there leaves no stray quote behind.
    size_t bare = std::string::npos;
    for (size_t i = 0; i + 1 < command.size(); ++i) {
        if (command[i] != '%') continue;
        const char code = command[i + 1];
        if (code == '%') {
            // Steps over the second percent sign too, so the u in "%%u" is not taken for a code.
            ++i;
            continue;
        }
        if (code != 'u' && code != 'U' && code != 'f' && code != 'F') continue;
        if (i > 0 && command[i - 1] == '"' && i + 2 < command.size() && command[i + 2] == '"') return i - 1;
        if (bare == std::string::npos) bare = i;
    }
    return bare;
}

}  // namespace

// Plain text keeps QLabel from guessing at markup, so an address or caption is shown letter for
// letter.
CLinkStatic::CLinkStatic(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

CLinkStatic::CLinkStatic(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

CLinkStatic::~CLinkStatic() { m_hoverTimer.stop(); }

// Text and target stand in for each other when one is empty. The fonts are derived from the
// label's font at this moment, so a font meant for the link has to be set earlier. A second call
// does nothing.
void CLinkStatic::Attach() {
    if (m_attached) return;
    if (m_target.isEmpty()) m_target = text();
    if (text().isEmpty()) setText(m_target);

    m_standardFont = font();
    m_standardFont.setUnderline(false);
    m_underlineFont = m_standardFont;
    m_underlineFont.setUnderline(true);
    setFont(m_standardFont);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setMouseTracking(true);
    // Has to be set before the calls below: FitToText does nothing on an unattached link, and
    // SetUnderlineMode would store the mode without applying the font.
    m_attached = true;

    FitToText();
    m_linkCursor = QCursor(Qt::PointingHandCursor);
    setCursor(*m_linkCursor);
    // Apply the mode the link starts with.
    const int mode = m_underlineMode;
    // SetUnderlineMode returns early for an unchanged mode, so the stored one is reset first. A
    // starting mode of 1 thus becomes a change from 0 to 1 and sets the underlined font; mode 0
    // already has the plain font from above.
    m_underlineMode = 0;
    SetUnderlineMode(mode);
    setToolTip(m_target);
    UpdateTextColor();
}

void CLinkStatic::SetTarget(const QString& target) {
    m_target = target;
    if (!m_attached) return;
    FitToText();
    setToolTip(m_target);
}

// Mode 1 underlines at all times, -1 only while the mouse is over the link, and 0 not at all. The
// hover part is done by mouseMoveEvent and EndHover.
void CLinkStatic::SetUnderlineMode(int mode) {
    if (mode == m_underlineMode) return;
    if (m_attached) {
        setFont(mode == 1 ? m_underlineFont : m_standardFont);
        update();
    }
    m_underlineMode = mode;
}

void CLinkStatic::MarkVisited(bool visited) {
    m_visited = visited;
    if (m_attached) UpdateTextColor();
}

// Hovering wins over visited, so a visited link still lights up under the mouse.
QColor CLinkStatic::TextColor() const {
    if (m_hovering) return m_hoverColor;
    return m_visited ? m_visitedColor : m_linkColor;
}

void CLinkStatic::UpdateTextColor() {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, TextColor());
    setPalette(colors);
    update();
}

// Shrinks or widens the label to its text, so empty space beside the words does not react to the
// mouse. The edge named by the alignment stays put: at width 217 with 60 needed, a left-aligned
// label keeps its left edge and a right-aligned one moves it by 157. Centred, 78 goes from each
// side, leaving 61 because the division rounds down.
void CLinkStatic::FitToText() {
    if (!m_attached) return;
    QRect w = geometry();
    const QRect c = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetrics metrics(m_standardFont);
    const int needW = metrics.horizontalAdvance(text()) + (w.width() - c.width());
    const int needH = metrics.height() + (w.height() - c.height());

    const Qt::Alignment align = alignment();
    if (align & Qt::AlignVCenter) {
        const int shrink = (w.height() - needH) / 2;
        w.adjust(0, shrink, 0, -shrink);
    } else {
        w.setHeight(needH);
    }
    if (align & Qt::AlignHCenter) {
        const int shrink = (w.width() - needW) / 2;
        w.adjust(shrink, 0, -shrink, 0);
    } else if (align & Qt::AlignRight) {
        w.setLeft(w.left() + w.width() - needW);
    } else {
        w.setWidth(needW);
    }
    setGeometry(w);
}

// Only the first move over the link changes font and colour and starts the timer; later moves find
// m_hovering set.
void CLinkStatic::mouseMoveEvent(QMouseEvent* event) {
    if (m_attached && !m_hovering) {
        m_hovering = true;
        if (m_underlineMode == -1) setFont(m_underlineFont);
        UpdateTextColor();
        m_hoverTimer.start(kHoverPollMs, this);
    }
    QLabel::mouseMoveEvent(event);
}

// The mouse leaving is found by polling: the link stays lit until a tick
// finds the cursor outside.
void CLinkStatic::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_hoverTimer.timerId()) {
        QLabel::timerEvent(event);
        return;
    }
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) EndHover();
}

void CLinkStatic::EndHover() {
    m_hovering = false;
    m_hoverTimer.stop();
    if (m_underlineMode != 1) setFont(m_standardFont);
    UpdateTextColor();
}

void CLinkStatic::mousePressEvent(QMouseEvent* event) {
    m_pressedInside = m_attached && event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// A click needs a left press and a left release, both within the label. The flag is cleared on
// release of any button, so each click needs a new press.
void CLinkStatic::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressedInside && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressedInside = false;
    QLabel::mouseReleaseEvent(event);
    if (click) OnClicked();
}

// The desktop's opener may give up after it took the target (no program for
// the address, xdg-open ending with a failure): the link then tries the
// web-page program and, failing that too, says why as it does at once.
void CLinkStatic::OnClicked() {
    // Otherwise the hover colour would hide the visited colour while the mouse is still over the
    // link. The next mouse move lights it again.
    m_hovering = false;
    // The failure may be reported after the dialog and this link are gone; the guarded pointer is
    // then null and the report is dropped.
    const QPointer<CLinkStatic> self(this);
    const int result = ShellExecute(QStringLiteral("open"), m_target.toUtf8().toStdString(), {},
                                    [self](int code, const QString& reason) {
                                        if (self) self->OnOpenFailed(code, reason);
                                    });
    if (result > 32) MarkVisited(true);
}

// The web program's own result replaces the opener's code only if it could be tried. With code 31
// and no such program, the result stays 31, the visited mark set by the click is taken back, and
// the message for 31 is shown.
void CLinkStatic::OnOpenFailed(int code, const QString& reason) {
    const int result = OpenWithWebProgram(m_target.toUtf8().toStdString()).value_or(code);
    m_visited = result > 32;
    if (m_visited) {
        MarkVisited(true);
        return;
    }
    UpdateTextColor();
    QApplication::beep();
    ShowOpenError(result, reason);
}

// An empty result means that no program was tried, because no command was found or it could not be
// used; a number is the outcome of a real attempt.
std::optional<int> CLinkStatic::OpenWithWebProgram(const std::string& address) {
    std::string openCommand;
    if (HtmlHandler().QueryOpenCommand(openCommand) != 0) return std::nullopt;
    const std::optional<FallbackCommand> command = BuildFallbackCommand(openCommand, address);
    if (!command) return std::nullopt;
    return HtmlHandler().StartDetached(command->arguments);
}

std::optional<FallbackCommand> CLinkStatic::BuildFallbackCommand(const std::string& openCommand,
                                                                 const std::string& target) {
    // Text from the placeholder on is dropped. Without a placeholder the position is npos and the
    // whole command is kept, with the address added at the end.
    const size_t placeholder = PlaceholderAt(openCommand);
    const std::string program = openCommand.substr(0, placeholder);
    // The line and its zero must fit the buffer; a longer one is not run at
    // all, since a cut address would open some other page.
    if (program.size() + 1 + target.size() + 1 > kFallbackCommandBytes) return std::nullopt;
    std::optional<std::vector<std::string>> arguments = SplitExecLine(program);
    if (!arguments) return std::nullopt;
    // The address is added after the command has been split, so spaces or quotes in it cannot
    // break it into several arguments.
    if (!target.empty()) arguments->push_back(target);
    return FallbackCommand{program + " " + target, std::move(*arguments)};
}

QString CLinkStatic::OpenErrorText(int code) {
    for (const OpenError& error : kOpenErrors)
        if (error.code == code) return tr(error.text);
    return tr("发生未知错误 (%1).").arg(code);
}

void CLinkStatic::ShowOpenError(int code, const QString& reason) {
    QString text = tr("不能打开超链接：\n\n") + OpenErrorText(code);
    // What the desktop's opener said, under the address it was given.
    if (!reason.isEmpty()) text += QStringLiteral("\n\n") + m_target + '\n' + reason;
    ShowMessage(window(), text, AppTitle(), MessageIcon::Warning);
}
