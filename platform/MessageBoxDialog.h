#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScrollArea>

#include "platform/UserDialogs.h"

// The message box the program shows: the caption, the icon, the text and the
// buttons, as a standard message box has them. A text too long for the
// screen (a report of hundreds of files) scrolls inside the box, which
// always fits the screen with its buttons in view; its headline (the text
// up to its first blank line) stays in view above what scrolls. The text is
// shown as written (never read as markup) and can be selected and copied.
class MessageBoxDialog : public QDialog {
    Q_OBJECT

public:
    MessageBoxDialog(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                     MessageButtons buttons);

    // The button pressed after exec() (IDOK, IDCANCEL, IDYES, IDNO). Closing
    // the box (Esc, the window's close button) is its cancel answer, or no
    // when it has no cancel button, or OK when OK is its only button.
    int Answer() const { return m_answer; }

    QLabel m_icon;
    QLabel m_headline;  // the text up to its first blank line; empty (hidden) for a text without one
    QScrollArea m_textArea;
    QLabel m_text;  // the rest of the text, inside m_textArea, and gone before it
    QDialogButtonBox m_buttons;

    void reject() override;

private:
    void FitTextToScreen();

    MessageButtons m_buttonSet;
    int m_answer = IDCANCEL;
};
