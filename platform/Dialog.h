#pragma once

#include <functional>
#include <initializer_list>
#include <map>

#include <QDialog>

class QAbstractButton;
class QShowEvent;

// What the dialogs built from a template share: their controls found by id,
// one command table that their buttons issue their ids into, and a set-up
// that runs once, when the dialog is first shown.
class CDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Shows the dialog until the user ends it; the way it ended.
    int DoModal() { return exec(); }

    // The control of the template with that id (its object name), or null.
    QWidget* GetDlgItem(int id) const;

    // Runs what the command table holds for id; nothing when it holds nothing.
    void OnCommand(int id);

protected:
    // The set-up that needs the controls in place (the members into them,
    // columns, rows, button states): runs before the dialog is first shown.
    virtual void OnInitDialog() {}
    // Runs OnInitDialog now, unless it has run: for a dialog whose controls
    // must be set up before it is shown.
    void InitDialog();

    // A click on each button issues the button's id into the command table.
    void IssueCommands(std::initializer_list<QAbstractButton*> buttons);

    void showEvent(QShowEvent* event) override;

    std::map<int, std::function<void()>> m_commands;

private:
    bool m_initialised = false;
};
