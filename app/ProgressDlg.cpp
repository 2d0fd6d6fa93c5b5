#include "app/ProgressDlg.h"

#include <QCloseEvent>
#include <QPainter>

#include "platform/DialogTemplate.h"
#include "platform/Messages.h"

CProgressCtrl::CProgressCtrl(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

void CProgressCtrl::StepIt() {
    int next = value() + m_step;
    if (next > maximum()) next = minimum() + (next - maximum()) % std::max(1, maximum() - minimum());
    setValue(next);
}

CProgressDlg::CProgressDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      m_text(this),
      m_progress(this),
      m_cancelButton(this) {
    setAttribute(Qt::WA_DeleteOnClose);
    ApplyDialogTemplate(*this, 253, 62,
                        {
                            {&m_text, IDC_PROGRESS_TEXT, {}, 7, 7, 239, 8},
                            {&m_progress, IDC_PROGRESS_BAR, {}, 7, 20, 239, 14},
                            {&m_cancelButton, IDC_PROGRESS_CANCEL, tr("取消"), 101, 39, 50, 16},
                        });
    // Enter never presses Cancel: only a click or the space bar on it does.
    m_cancelButton.setAutoDefault(false);
    m_cancelButton.setDefault(false);
    connect(&m_cancelButton, &QPushButton::clicked, this, &CProgressDlg::Cancel);
}

void CProgressDlg::Show() {
    OnInitDialog();
    show();
}

void CProgressDlg::Cancel() {
    m_cancelled = 1;
    m_text.setText(tr("正在取消..."));
    m_cancelButton.setEnabled(false);
    emit Cancelled();
}

void CProgressDlg::reject() {
    if (m_cancelled == 0) Cancel();
}

void CProgressDlg::ResetCancel() {
    m_cancelled = 0;
    m_cancelButton.setEnabled(true);
}

void CProgressDlg::PostClose() {
    m_closeRequested = true;
    PostCloseRequest(this);
}

void CProgressDlg::OnInitDialog() {
    ResetCancel();
    if (QWidget* owner = parentWidget()) {
        const QRect ownerFrame = owner->frameGeometry();
        move(ownerFrame.center() - QPoint(width() / 2, height() / 2));
    }
}

// The operation's close request ends the window; it deletes itself
// afterwards. The owner takes the keyboard back, as it had it before the
// operation. A close request from anyone else only cancels: the operation
// still uses the window until its unit in hand is done.
void CProgressDlg::closeEvent(QCloseEvent* event) {
    if (!m_closeRequested) {
        event->ignore();
        if (m_cancelled == 0) Cancel();
        return;
    }
    const bool active = isActiveWindow();
    QDialog::done(QDialog::Rejected);
    event->accept();
    if (active && parentWidget() != nullptr) parentWidget()->activateWindow();
}

// No caption: the window draws its own thin raised frame.
void CProgressDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(outer);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(outer.topLeft() + QPoint(1, 1), outer.topRight() + QPoint(-1, 1));
    painter.drawLine(outer.topLeft() + QPoint(1, 1), outer.bottomLeft() + QPoint(1, -1));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(outer.bottomLeft() + QPoint(1, -1), outer.bottomRight() + QPoint(-1, -1));
    painter.drawLine(outer.topRight() + QPoint(-1, 1), outer.bottomRight() + QPoint(-1, -1));
}
