#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QBasicTimer>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QLabel>

// The command that opens a link with the desktop's web-page program when the
// desktop cannot open it itself: the program's open command cut before its
// placeholder, a blank and the target.
struct FallbackCommand {
    std::string commandLine;             // as one line, within kFallbackCommandBytes
    std::vector<std::string> arguments;  // program first; the target is one argument of its own
};

// The size of the command line's buffer, its terminating zero included.
inline constexpr size_t kFallbackCommandBytes = 520;

// A static text that works as a hyperlink: link colours, a hand cursor, a
// tooltip with its target, an underline by mode, and a click that opens the
// target through the desktop (falling back to the web-page program). A failed
// launch beeps and says why.
class CLinkStatic : public QLabel {
    Q_OBJECT

public:
    explicit CLinkStatic(QWidget* parent = nullptr);
    CLinkStatic(const QString& text, QWidget* parent = nullptr);
    ~CLinkStatic() override;
    CLinkStatic(const CLinkStatic&) = delete;
    CLinkStatic& operator=(const CLinkStatic&) = delete;

    // Makes the label a link, once, with its text, font, alignment and
    // rectangle as they are now (as a dialog attaches a template's control):
    // an empty target becomes the text and an empty text the target; the
    // control fits its text and gets the hand cursor and the tooltip.
    void Attach();
    bool IsAttached() const { return m_attached; }

    // The target; once attached the control fits its text again and the
    // tooltip shows the new target.
    void SetTarget(const QString& target);
    const QString& Target() const { return m_target; }

    // 1: always underlined; -1: underlined while the mouse is over it; any
    // other value: never.
    void SetUnderlineMode(int mode);
    int UnderlineMode() const { return m_underlineMode; }

    void MarkVisited(bool visited);
    bool IsVisited() const { return m_visited; }
    bool IsHovering() const { return m_hovering; }

    // The colour the text has now: hover, else visited, else link colour.
    QColor TextColor() const;

    // Resizes the control to its text, keeping the side its alignment holds.
    void FitToText();

    // Tells the user that the link could not be opened and why (by code),
    // with the desktop opener's own reason when there is one.
    void ShowOpenError(int code, const QString& reason = {});
    // The reason's text for a code.
    static QString OpenErrorText(int code);

    // The fallback command for the program's open command and the target;
    // none when it would not fit in kFallbackCommandBytes (it is then not run)
    // or its quotes do not close.
    static std::optional<FallbackCommand> BuildFallbackCommand(const std::string& openCommand,
                                                               const std::string& target);

    // The fixed colours.
    const QColor m_linkColor{0, 0, 238};
    const QColor m_visitedColor{85, 26, 139};
    const QColor m_hoverColor{255, 0, 0};

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    static constexpr int kHoverPollMs = 100;

    // Opens the target through the desktop shell; when that fails, at once
    // or later, the desktop's web-page program (no shell) is tried.
    void OnClicked();
    // The desktop could not open the target, at once or later.
    void OnOpenFailed(int code, const QString& reason);
    // The fallback: the web-page program started with the address; none when
    // there is no such program or its command cannot be built.
    static std::optional<int> OpenWithWebProgram(const std::string& address);
    void EndHover();
    void UpdateTextColor();

    bool m_hovering = false;
    bool m_visited = false;
    int m_underlineMode = -1;
    QString m_target;
    QFont m_underlineFont;
    QFont m_standardFont;
    std::optional<QCursor> m_linkCursor;
    QBasicTimer m_hoverTimer;  // polls while the mouse is over the link
    bool m_attached = false;
    bool m_pressedInside = false;
};
