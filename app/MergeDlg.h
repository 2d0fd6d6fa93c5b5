#pragma once

#include <string>
#include <vector>

#include <QPushButton>

#include "app/SortListCtrl.h"
#include "audio/MergeMp3Files.h"
#include "platform/Dialog.h"
#include "swf/SoundFileInfo.h"

// The merge dialog: the MP3 files of one movie in a list the user orders,
// joined end to end into a file the user names.
//
// The caller fills `records` with a copy of the movie's sound records (WAV
// records included) before the dialog is shown, then runs it with exec();
// the rows point into `records`, which must not change while the dialog is
// open. Nothing is written back.
class CMergeDlg : public CDialog {
    Q_OBJECT

public:
    // Template 207 and its controls.
    enum : int {
        IDD = 207,
        IDC_LIST = 1002,
        IDC_MERGE = 1019,
        IDC_MOVE_UP = 1021,
        IDC_MOVE_DOWN = 1022,
        IDC_RELOAD = 1024,
        IDC_REMOVE = 1025,
        IDC_CLOSE = 2,  // the dialog's cancel button
    };

    explicit CMergeDlg(QWidget* parent = nullptr);
    ~CMergeDlg() override;

    // The rows.
    void FillList();
    void AddRow(SoundFileInfo* record);
    void Renumber(int first);
    void SwapRows(int a, int b);

    // Joins the files of the rows, top to bottom, into outputPath.
    Mp3JoinResult MergeMp3Files(const std::string& outputPath);

    // The commands and the list's notifications.
    void OnMerge();
    void OnReload();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnDblclkList();
    void OnListSelectionChanged();
    void OnListSorted();

    // Enter presses nothing and leaves the dialog open; Esc and the close
    // button end it.
    void OnOK() {}
    void OnCancel() { QDialog::reject(); }
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    std::vector<SoundFileInfo> records;  // declared before the list whose rows point into it
    CSortListCtrl m_list;
    QPushButton m_mergeButton;
    QPushButton m_reloadButton;
    QPushButton m_removeButton;
    QPushButton m_moveUpButton;
    QPushButton m_moveDownButton;
    QPushButton m_closeButton;

protected:
    bool event(QEvent* event) override;
    // Columns, rows, button states.
    void OnInitDialog() override;

private:
    void CreateControls();
    void FitButtonColumn();
    // The path of a row's file, as its record holds it.
    std::string RowPath(int row) const;
};
