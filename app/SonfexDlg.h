#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QPointer>

#include "app/ConvertOptions.h"
#include "app/PreviewStrip.h"
#include "app/SortListCtrl.h"
#include "app/SwfItem.h"
#include "controls/SkinButton.h"
#include "swf/ParallelExtraction.h"
#include "swf/SwfFile.h"

class CProgressDlg;
struct ProgressJob;
class QMenu;
class QShortcut;

// The main window: the SWF list, the MP3 list of the selected movie and the
// command buttons, on a fixed 627 x 525 frameless window.
class CSonfexDlg : public QDialog {
    Q_OBJECT

public:
    explicit CSonfexDlg(QWidget* parent = nullptr);
    ~CSonfexDlg() override;

    // Start-up (run by the constructor, once the controls exist).
    bool OnInitDialog();
    void LoadOptions();
    void SaveOptions(unsigned mask);

    // Commands: every button, key and double click issues a command id; a
    // command runs when the window's table has a handler for it.
    void OnCommand(int id);
    bool HasCommand(int id) const;
    // True when the command has a handler and its enable rule allows it now.
    bool IsCommandEnabled(int id) const;
    // The control of template 102 with that id, or null.
    QWidget* GetDlgItem(int id) const;

    // Puts the window (627 x 525) and every control at its fixed rectangle,
    // then centres the window on the screen.
    void FixLayout();
    // Every control at its place for the window's size (the fixed rectangles
    // at 627 x 525; larger, the lists take the room).
    void LayoutControls();
    // Maximized, or back to its size.
    void ToggleMaximized();
    // The window's size and its lists' columns, kept across runs in the
    // settings' group "Window": "Width" and "Height" (of the window when not
    // maximized), "Maximized" (0 or 1), "SwfColumns" and "Mp3Columns" (the
    // columns' widths, comma-separated, as at the lists' original width).
    // Read at start, written when the window closes.
    void LoadWindowSettings();
    void SaveWindowSettings() const;

    // Enter and Esc never close the main window; Esc stops a sound being
    // listened to.
    void OnOK() {}
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    // Context menus: pop-up 0 for the SWF list, 1 for the MP3 list. The enable
    // rules run on a pop-up's entries just before it opens.
    QMenu* GetPopup(int index) const;
    void UpdatePopup(QMenu* popup);
    void TrackPopup(int index, const QPoint& globalPos);

    // Adding movies.
    void OnAddFiles();
    void OnAddFolder();
    void OnDropFiles(const std::vector<std::string>& paths);
    void AddSwfFiles(const std::vector<std::string>& paths, CProgressDlg* progress);
    // Movies and folders named when the program starts, added as a drop of them.
    void OpenFromCommandLine(const QStringList& arguments);

    // Removing, opening, saving and deleting.
    void OnRemove();
    void OnRemoveAll();
    void OnOpenMovie();
    void OnOpenFolder(int id);
    void OnOpenSound();
    void OnSaveAs();
    void OnDeleteSounds();
    void OnHelp();
    // The help page OnHelp opens for the program in programFolder (ending in
    // '/'). The pages are looked for beside the program first (a build tree, a
    // program copied with its pages), then in share/sonfex/ of the prefix the
    // program is installed under (programFolder's parent). In each folder
    // "Help.en.htm" while the window speaks English and that page is there,
    // else "Help.htm". When neither folder has a page: "Help.htm" beside the
    // program.
    static std::string HelpPagePath(const std::string& programFolder);

    // Listening to the selected sound in the window (Space, or "试听" in the
    // MP3 list's menu): again, or Esc, stops it. When the desktop has no
    // audio output a message says so.
    void OnPreviewSound();
    void StopPreview();
    // Places the MP3 list and, while a sound plays, the strip under it.
    void LayoutLists();

    // Converting WAV rows of the MP3 list to MP3; false when any failed.
    void OnConvertToMp3();
    void OnConvertAllToMp3();
    bool ConvertWaveRows(const std::vector<int>& rows);
    bool IsWaveRow(int row) const;

    // The dialogs.
    void OnMergeMp3();
    // The movie whose MP3 records the merge would take; null when the MP3 list shows none.
    const SwfItem* MergeSource() const;
    void OnOptions();

    // Converting movies.
    void OnConvert();
    void OnConvertAll();
    void ConvertSwfItems(const std::vector<SwfItem*>& items);

    // The lists and their records.
    bool AddSwfFile(const std::string& path);
    // A new item for a probed movie, with its row.
    SwfItem* AddSwfItem(const std::string& path, const SwfHeaderInfo& info);
    SwfItem* FindItem(const std::string& path) const;
    void AddSwfRow(const std::string& path, const SwfHeaderInfo& info, SwfItem* item);
    void AddSoundRow(const SoundFileInfo& record, SwfItem* item);
    void ShowSounds(SwfItem* item);
    void SetSwfStatus(int row, int count);
    void RenumberSwfList(int start);
    void RenumberMp3List(int start);
    void FreeAllItems();

    CSortListCtrl m_swfList;
    CSortListCtrl m_mp3List;
    QIcon m_icon;
    CSkinButton m_addFilesButton;
    CSkinButton m_addFolderButton;
    CSkinButton m_removeButton;
    CSkinButton m_removeAllButton;
    CSkinButton m_convertButton;
    CSkinButton m_convertAllButton;
    CSkinButton m_optionsButton;
    CSkinButton m_mergeButton;
    CSkinButton m_aboutButton;
    CSkinButton m_helpButton;
    CSkinButton m_closeButton;
    CSkinButton m_minimizeButton;
    CPreviewStrip m_preview;  // under the MP3 list while a sound plays
    std::vector<std::unique_ptr<SwfItem>> m_items;  // every added movie, in the order of adding
    std::unordered_map<std::string_view, SwfItem*> m_itemsByPath;  // the same items, by their own path
    std::string m_folder;                            // last folder added, ending in '/'
    QImage m_background;                             // the window's whole look at 627 x 525, bitmap 161
    QImage m_skin;                                   // the same at the window's size
    int32_t m_windowWidth = 0;
    int32_t m_windowHeight = 0;
    QMenu* m_menu = nullptr;          // the context menus, pop-ups 0 and 1; none until start-up
    std::vector<QShortcut*> m_accel;  // the keyboard commands; none until start-up
    int32_t m_waveCount = 0;          // MP3-list rows whose file is a WAV (or FLAC) file, which converts to MP3
    ConvertOptions m_options;
    // Movies (or WAV files) a conversion batch works on at once, each on a
    // thread of its own: as many as this process may use cores.
    int m_workers = static_cast<int>(UsableCores());

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Command {
        std::function<void()> handler;
        std::function<bool()> enabled;  // none: always enabled
    };

    void CreateControls();
    void CreateCommands();
    void CreateAccelerators();
    void CreateListColumns();
    void CreateMenus();
    void SetSkin();
    void CentreOnScreen();
    void OnAbout();
    // Disables the window for a long operation (nothing else starts meanwhile).
    void BeginBusy();
    void CancelBatch();
    void AskToCancelAndClose();
    // Closes the window when the user asked so during a batch that is over now.
    void CloseIfAsked();
    // Runs a long operation under the progress protocol (see ProgressProtocol.h),
    // after BeginBusy unless the caller began it; the window is enabled again
    // afterwards and the keyboard focus goes back where it was.
    int RunJob(CProgressDlg* progress, const ProgressJob& job);
    void OnSwfItemChanged();
    void OnListSorted();
    void OnMinimize();
    void OnClose();

    Qt::Edges EdgesAt(const QPoint& at) const;
    // Widens the lists' name columns by the room their lists gained.
    void ApplyColumnWidths();

    // A press on the free background: a move or, at an edge, a resize
    // (where the desktop does not do either itself).
    struct Drag {
        bool pressed = false;
        QPoint pressedAt;
        QRect startGeometry;
        Qt::Edges edges;
    };
    Drag m_drag;
    // The lists' column widths as they would be at the lists' original width;
    // the name and path columns share the room gained beyond it.
    std::vector<int> m_swfColumnBases, m_mp3ColumnBases;
    bool m_applyingColumns = false;  // the widths set are the window's, not the user's

    std::map<int, Command> m_commands;
    QRect m_mp3ListPlace;  // the MP3 list's rectangle when no sound plays
    bool m_busy = false;  // a batch is running: a close request waits for its end
    bool m_askingToClose = false;  // the question whether to cancel and close is open
    bool m_closeWhenIdle = false;  // the user chose to cancel and close: the window closes after the batch
    QPointer<QWidget> m_focusBeforeBusy;  // the control that had the focus when the batch began
};
