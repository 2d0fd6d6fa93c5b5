/*
 * Routes button clicks through numeric ids, kept as decimal object names, to handlers looked up in
 * m_commands at click time.
 */
#include "platform/Dialog.h"

#include <QAbstractButton>
#include <QShowEvent>

CDialog::CDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

QWidget* CDialog::GetDlgItem(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CDialog::OnCommand(int id) {
    const auto found = m_commands.find(id);
    if (found != m_commands.end()) found->second();
}

void CDialog::InitDialog() {
    if (m_initialised) return;
    // Set before the call, so an OnInitDialog that itself shows the dialog is not entered again.
    m_initialised = true;
    OnInitDialog();
}

void CDialog::IssueCommands(std::initializer_list<QAbstractButton*> buttons) {
    for (QAbstractButton* button : buttons) {
        // Read once here, so names must be set beforehand; a non-numeric one gives 0.
        const int id = button->objectName().toInt();
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }
}

void CDialog::showEvent(QShowEvent* event) {
    InitDialog();
    QDialog::showEvent(event);
}
