#pragma once

#include <cstdint>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// A progress bar driven as the long operations drive it: a range, a step
// and a position that advances one step at a time.
class CProgressCtrl : public QProgressBar {
    Q_OBJECT

public:
    explicit CProgressCtrl(QWidget* parent = nullptr);

    void SetRange32(int lower, int upper) { setRange(lower, upper); }
    void SetStep(int step) { m_step = step; }
    void SetPos(int position) { setValue(position); }
    int GetPos() const { return value(); }
    // Advances the position by one step, wrapping to the start past the end.
    void StepIt();

private:
    int m_step = 10;
};

// The modeless progress window of the long operations: one line of text, a
// bar and Cancel. Cancel (the button, or Esc) raises m_cancelled and says so
// at once; the operation looks at the flag between its units and closes the
// window itself (PostClose), which then deletes itself. Any other close
// request (the window manager's close, Alt+F4) is a Cancel: the window stays
// until the operation ends.
class CProgressDlg : public QDialog {
    Q_OBJECT

public:
    enum ControlId { IDD = 159, IDC_PROGRESS_TEXT = 1013, IDC_PROGRESS_BAR = 1008, IDC_PROGRESS_CANCEL = 1014 };

    // A window of its own over owner (the main window), deleted on close.
    explicit CProgressDlg(QWidget* owner);

    // Shows the window centred over its owner, with m_cancelled cleared.
    void Show();

    // What the Cancel button does: m_cancelled is raised, the text says
    // "正在取消..." and the button is greyed until the operation ends.
    void Cancel();
    // Takes the window back to before a Cancel, for a new stage of the
    // operation that the user may cancel again.
    void ResetCancel();

    // The operation's close request, delivered by the event loop; the window
    // then closes and deletes itself.
    void PostClose();

    // Enter does nothing; Esc cancels, as the Cancel button does.
    void accept() override {}
    void reject() override;

    int32_t m_cancelled = 0;
    QLabel m_text;
    CProgressCtrl m_progress;
    QPushButton m_cancelButton;

signals:
    // Raised by Cancel, for work that can stop part-way through its unit.
    void Cancelled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInitDialog();

    bool m_closeRequested = false;  // by the operation: a close event then really closes
};
