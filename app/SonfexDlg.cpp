#include "app/SonfexDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QApplication>
#include <QResizeEvent>
#include <QShortcut>
#include <QWindow>

#include "app/Resource.h"
#include "app/WindowSkin.h"
#include "controls/AboutDlg.h"
#include "res/Resources.h"
#include "platform/AppTitle.h"
#include "platform/DialogTemplate.h"
#include "platform/Messages.h"
#include "platform/PaintImages.h"

namespace {

// Template 102 in dialog units.
constexpr int kTemplateWidth = 418;
constexpr int kTemplateHeight = 350;

struct ControlPlace {
    int id;
    int left, top, width, height;
};

// The fixed layout in pixels: where the background image expects each control.
constexpr int kWindowWidth = 627;
constexpr int kWindowHeight = 525;
constexpr ControlPlace kFixedLayout[] = {
    {IDC_ADD_FILES, 9, 54, 110, 35},   {IDC_ADD_FOLDER, 9, 99, 110, 35},   {IDC_REMOVE, 9, 144, 110, 35},
    {IDC_REMOVE_ALL, 9, 189, 110, 35}, {IDC_CONVERT, 9, 234, 110, 35},     {IDC_CONVERT_ALL, 9, 279, 110, 35},
    {IDC_MERGE_MP3, 9, 324, 110, 35},  {IDC_OPTIONS, 9, 369, 110, 35},     {IDC_ABOUT, 9, 414, 110, 35},
    {IDC_HELP, 9, 459, 110, 35},       {IDC_CLOSE, 597, 5, 20, 20},        {IDC_MINIMIZE, 575, 5, 20, 20},
    {IDC_SWF_LIST, 138, 59, 480, 203}, {IDC_MP3_LIST, 138, 269, 480, 248},
};

// The skin's title band, where a double click maximizes the window, and the
// band along the window's edges that resizes it.
constexpr int kTitleBandHeight = 46;
constexpr int kResizeBorder = 4;

// The face of each image button: its bitmap, black around the face.
constexpr std::pair<int, int> kButtonFaces[] = {
    {IDC_ADD_FILES, IDB_ADD_FILES},     {IDC_ADD_FOLDER, IDB_ADD_FOLDER}, {IDC_REMOVE, IDB_REMOVE},
    {IDC_REMOVE_ALL, IDB_REMOVE_ALL},   {IDC_CONVERT, IDB_CONVERT},       {IDC_CONVERT_ALL, IDB_CONVERT_ALL},
    {IDC_OPTIONS, IDB_OPTIONS},         {IDC_MERGE_MP3, IDB_MERGE_MP3},   {IDC_ABOUT, IDB_ABOUT},
    {IDC_HELP, IDB_HELP},
};

}  // namespace

CSonfexDlg::CSonfexDlg(QWidget* parent)
    : QDialog(parent),
      m_swfList(this),
      m_mp3List(this),
      m_icon(LoadIconResource(IDR_MAINFRAME)),
      m_addFilesButton(this),
      m_addFolderButton(this),
      m_removeButton(this),
      m_removeAllButton(this),
      m_convertButton(this),
      m_convertAllButton(this),
      m_optionsButton(this),
      m_mergeButton(this),
      m_aboutButton(this),
      m_helpButton(this),
      m_closeButton(this),
      m_minimizeButton(this),
      m_preview(this) {
    CreateControls();
    OnInitDialog();
}

CSonfexDlg::~CSonfexDlg() {
    // The audio output lets events through while it closes: the window must
    // still be whole then.
    StopPreview();
    m_preview.Player().ReleaseOutputs();
    FreeAllItems();
    // The lists outlive this part of the window: nothing may call back into it.
    m_swfList.blockSignals(true);
    m_mp3List.blockSignals(true);
}

// Every control of template 102 at its rectangle, in tab order: the ten
// buttons from top to bottom, the two lists, the caption buttons. (The
// template itself lists the merge button last, so that Tab reached it only
// after the lists.)
void CSonfexDlg::CreateControls() {
    ApplyDialogTemplate(*this, kTemplateWidth, kTemplateHeight,
                        {
                            {&m_addFilesButton, IDC_ADD_FILES, {}, 6, 36, 73, 23},
                            {&m_addFolderButton, IDC_ADD_FOLDER, {}, 6, 66, 73, 23},
                            {&m_removeButton, IDC_REMOVE, {}, 6, 96, 73, 23},
                            {&m_removeAllButton, IDC_REMOVE_ALL, {}, 6, 126, 73, 23},
                            {&m_convertButton, IDC_CONVERT, {}, 6, 156, 73, 23},
                            {&m_convertAllButton, IDC_CONVERT_ALL, {}, 6, 186, 73, 23},
                            {&m_mergeButton, IDC_MERGE_MP3, {}, 6, 216, 73, 23},
                            {&m_optionsButton, IDC_OPTIONS, {}, 6, 246, 73, 23},
                            {&m_aboutButton, IDC_ABOUT, {}, 6, 276, 73, 23},
                            {&m_helpButton, IDC_HELP, {}, 6, 306, 73, 23},
                            {&m_swfList, IDC_SWF_LIST, {}, 92, 39, 320, 135},
                            {&m_mp3List, IDC_MP3_LIST, {}, 92, 179, 320, 165},
                            {&m_minimizeButton, IDC_MINIMIZE, {}, 383, 3, 13, 13},
                            {&m_closeButton, IDC_CLOSE, {}, 398, 3, 13, 13},
                        });
    for (CSkinButton* button : findChildren<CSkinButton*>(Qt::FindDirectChildrenOnly)) {
        const int id = button->objectName().toInt();
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }

    m_swfList.setSelectionMode(QAbstractItemView::SingleSelection);
    m_mp3List.setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(&m_swfList, &CSortListCtrl::itemSelectionChanged, this, &CSonfexDlg::OnSwfItemChanged);
    connect(&m_swfList, &CSortListCtrl::currentItemChanged, this, &CSonfexDlg::OnSwfItemChanged);
    connect(&m_swfList, &CSortListCtrl::itemDoubleClicked, this, [this] { OnCommand(ID_OPEN_MOVIE); });
    connect(&m_mp3List, &CSortListCtrl::itemDoubleClicked, this, [this] { OnCommand(ID_OPEN_SOUND); });
    m_mp3ListPlace = m_mp3List.geometry();
    connect(&m_preview, &CPreviewStrip::Stopped, this, &CSonfexDlg::LayoutLists);

    CreateCommands();
}

// The window's command table: every command id with its handler and the rule
// that enables its context-menu entry. Buttons and keys are never disabled;
// their handlers look at the selection themselves.
void CSonfexDlg::CreateCommands() {
    const auto swfSelected = [this] { return m_swfList.GetFirstSelectedRow() >= 0; };
    const auto swfHasRows = [this] { return m_swfList.GetItemCount() > 0; };
    const auto swfOneSelected = [this] { return m_swfList.GetSelectedRows().size() == 1; };
    const auto mp3OneSelected = [this] { return m_mp3List.GetSelectedRows().size() == 1; };
    const auto mp3Selected = [this] { return m_mp3List.GetFirstSelectedRow() >= 0; };

    m_commands[IDC_ADD_FILES] = {[this] { OnAddFiles(); }, {}};
    m_commands[IDC_ADD_FOLDER] = {[this] { OnAddFolder(); }, {}};
    m_commands[IDC_REMOVE] = {[this] { OnRemove(); }, swfSelected};
    m_commands[IDC_REMOVE_ALL] = {[this] { OnRemoveAll(); }, swfHasRows};
    m_commands[IDC_CONVERT] = {[this] { OnConvert(); }, swfSelected};
    m_commands[IDC_CONVERT_ALL] = {[this] { OnConvertAll(); }, swfHasRows};
    m_commands[ID_OPEN_MOVIE] = {[this] { OnOpenMovie(); }, swfOneSelected};
    m_commands[ID_OPEN_MOVIE_FOLDER] = {[this] { OnOpenFolder(ID_OPEN_MOVIE_FOLDER); }, swfOneSelected};
    m_commands[ID_OPEN_SOUND] = {[this] { OnOpenSound(); }, mp3OneSelected};
    m_commands[ID_SAVE_SOUND_AS] = {[this] { OnSaveAs(); }, mp3OneSelected};
    m_commands[ID_OPEN_SOUND_FOLDER] = {[this] { OnOpenFolder(ID_OPEN_SOUND_FOLDER); }, mp3OneSelected};
    m_commands[ID_DELETE_SOUNDS] = {[this] { OnDeleteSounds(); }, mp3Selected};
    m_commands[ID_PREVIEW_SOUND] = {[this] { OnPreviewSound(); }, mp3OneSelected};
    m_commands[ID_WAVES_TO_MP3] = {[this] { OnConvertToMp3(); }, [this] {
                                       for (int row : m_mp3List.GetSelectedRows())
                                           if (IsWaveRow(row)) return true;
                                       return false;
                                   }};
    m_commands[ID_ALL_WAVES_TO_MP3] = {[this] { OnConvertAllToMp3(); }, [this] { return m_waveCount != 0; }};
    m_commands[IDC_MERGE_MP3] = {[this] { OnMergeMp3(); }, {}};
    // The MP3 list's entry does what the button does, and is enabled while
    // the MP3 list shows a movie's files.
    m_commands[ID_MERGE_MP3_ENTRY] = {[this] {
                                          if (MergeSource() != nullptr) OnMergeMp3();
                                      },
                                      [this] { return MergeSource() != nullptr; }};
    m_commands[IDC_OPTIONS] = {[this] { OnOptions(); }, {}};
    m_commands[IDC_ABOUT] = {[this] { OnAbout(); }, {}};
    m_commands[IDC_HELP] = {[this] { OnHelp(); }, {}};
    m_commands[IDC_MINIMIZE] = {[this] { OnMinimize(); }, {}};
    m_commands[IDC_CLOSE] = {[this] { OnClose(); }, {}};
}

// One operation at a time: while a batch runs, the window is disabled and
// nothing else starts (not even a request queued before it began).
void CSonfexDlg::OnCommand(int id) {
    if (m_busy) return;
    const auto found = m_commands.find(id);
    if (found != m_commands.end() && found->second.handler) found->second.handler();
    CloseIfAsked();
}

bool CSonfexDlg::HasCommand(int id) const {
    const auto found = m_commands.find(id);
    return found != m_commands.end() && found->second.handler;
}

bool CSonfexDlg::IsCommandEnabled(int id) const {
    const auto found = m_commands.find(id);
    if (found == m_commands.end() || !found->second.handler) return false;
    return !found->second.enabled || found->second.enabled();
}

QWidget* CSonfexDlg::GetDlgItem(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

bool CSonfexDlg::OnInitDialog() {
    // A window of its own on the taskbar, drawn without the system's caption
    // and border; it can be made larger than its skin's size, and maximized.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setMouseTracking(true);  // the resizing cursor at the window's edges
    setWindowIcon(m_icon);
    setWindowTitle(AppTitle());
    m_background = LoadBitmapResource(IDB_BACKGROUND);
    CreateMenus();
    CreateAccelerators();
    CreateListColumns();
    SetSkin();

    m_windowWidth = width();
    m_windowHeight = height();
    if (m_windowWidth != kWindowWidth || m_windowHeight != kWindowHeight) FixLayout();
    setMinimumSize(kWindowWidth, kWindowHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The size and the columns of the last run (the original ones at first).
    LoadWindowSettings();
    // A frameless window has no frame for Qt to allow for: it is centred here.
    CentreOnScreen();

    setAcceptDrops(true);
    LoadOptions();
    return true;
}

// Every image button paints its face over the window's background; the two
// caption buttons show their icons and say what they do.
void CSonfexDlg::SetSkin() {
    for (const auto& [id, bitmap] : kButtonFaces) {
        auto* button = static_cast<CSkinButton*>(GetDlgItem(id));
        button->LoadBitmaps(bitmap, QColor(0, 0, 0));
        button->UseParentBackground(false);
    }
    m_closeButton.LoadIcons(IDI_CLOSE);
    m_closeButton.UseParentBackground(false);
    m_closeButton.SetTipText(tr("关闭"), true);
    m_minimizeButton.LoadIcons(IDI_MINIMIZE);
    m_minimizeButton.UseParentBackground(false);
    m_minimizeButton.SetTipText(tr("最小化"), true);
}

void CSonfexDlg::FixLayout() {
    setMinimumSize(kWindowWidth, kWindowHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(kWindowWidth, kWindowHeight);
    LayoutControls();
    CentreOnScreen();
    m_windowWidth = kWindowWidth;
    m_windowHeight = kWindowHeight;
}

// Every control at its place for the window's size: at 627 x 525 the fixed
// layout's rectangles; larger, as the skin lays out its background
// (WindowSkin.h), the lists taking the room and their name columns with them.
void CSonfexDlg::LayoutControls() {
    for (const ControlPlace& place : kFixedLayout) {
        const QRect original(place.left, place.top, place.width, place.height);
        const QRect rect = windowskin::PlaceAt(original, size());
        if (place.id == IDC_MP3_LIST)
            m_mp3ListPlace = rect;  // shared with the strip while a sound plays
        else
            GetDlgItem(place.id)->setGeometry(rect);
    }
    LayoutLists();
    ApplyColumnWidths();
}

void CSonfexDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_skin.size() != size()) {
        m_skin = windowskin::ComposeBackground(m_background, size());
        // What shows around the button faces may have moved under them.
        for (CSkinButton* button : findChildren<CSkinButton*>(Qt::FindDirectChildrenOnly))
            button->UseParentBackground(true);
    }
    m_windowWidth = width();
    m_windowHeight = height();
    LayoutControls();
}

void CSonfexDlg::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

// The background image is the whole look of the window; the lists and the
// buttons paint themselves over it. It is copied pixel for pixel, one
// rectangle of the region to paint at a time: under a clip of one rectangle
// Qt copies an image itself, where a clip of several would have it slice the
// copy over its thread pool.
void CSonfexDlg::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    DrawImageUnscaled(painter, event->region(), QPoint(0, 0), m_skin.isNull() ? m_background : m_skin);
}

void CSonfexDlg::OnAbout() {
    CAboutDlg dlg(this);
    dlg.DoModal();
}

// The keys work whichever control has the focus.
void CSonfexDlg::CreateAccelerators() {
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), IDC_ADD_FILES},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_SAVE_SOUND_AS},
        {QKeySequence(Qt::Key_Delete), IDC_REMOVE},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_DELETE_SOUNDS},
    };
    for (const auto& [sequence, id] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, id = id] { OnCommand(id); });
        m_accel.push_back(shortcut);
    }
}

void CSonfexDlg::OnMinimize() { PostMinimize(this); }

void CSonfexDlg::OnClose() { PostCloseRequest(this); }

bool CSonfexDlg::event(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(WM_LIST_SORTED)) {
        OnListSorted();
        return true;
    }
    return QDialog::event(event);
}

// A close request (the close button, Alt+F4, the taskbar) ends the window;
// while a batch runs it asks whether to cancel the batch and close once the
// units in hand are complete.
void CSonfexDlg::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        AskToCancelAndClose();
        return;
    }
    SaveWindowSettings();
    QDialog::done(QDialog::Rejected);
    event->accept();
}

// The edges of the window under a point of it, for resizing (none while
// maximized).
Qt::Edges CSonfexDlg::EdgesAt(const QPoint& at) const {
    Qt::Edges edges;
    if (isMaximized() || isFullScreen()) return edges;
    if (at.x() < kResizeBorder) edges |= Qt::LeftEdge;
    if (at.x() >= width() - kResizeBorder) edges |= Qt::RightEdge;
    if (at.y() < kResizeBorder) edges |= Qt::TopEdge;
    if (at.y() >= height() - kResizeBorder) edges |= Qt::BottomEdge;
    return edges;
}

// The window has no caption and no border of the system's: it is moved by
// dragging its free background, resized by dragging its edges, and
// maximized (or made its size again) by a double click on its title band.
void CSonfexDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    event->accept();
    const QPoint at = event->position().toPoint();
    const Qt::Edges edges = EdgesAt(at);
    m_drag = {};
    m_drag.pressedAt = event->globalPosition().toPoint();
    m_drag.startGeometry = geometry();
    m_drag.edges = edges;
    m_drag.pressed = true;
    // The desktop resizes the window itself where it can; otherwise the
    // window follows the mouse.
    if (edges != Qt::Edges() && windowHandle() != nullptr && windowHandle()->startSystemResize(edges))
        m_drag.pressed = false;
}

void CSonfexDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || !m_drag.pressed) {
        const Qt::Edges edges = EdgesAt(at);
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            setCursor(Qt::SizeFDiagCursor);
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return QDialog::mouseMoveEvent(event);
    }
    event->accept();
    const QPoint moved = event->globalPosition().toPoint() - m_drag.pressedAt;
    if (m_drag.edges != Qt::Edges()) {
        QRect rect = m_drag.startGeometry;
        if (m_drag.edges & Qt::LeftEdge) rect.setLeft(std::min(rect.left() + moved.x(), rect.right() + 1 - minimumWidth()));
        if (m_drag.edges & Qt::RightEdge) rect.setRight(rect.right() + moved.x());
        if (m_drag.edges & Qt::TopEdge) rect.setTop(std::min(rect.top() + moved.y(), rect.bottom() + 1 - minimumHeight()));
        if (m_drag.edges & Qt::BottomEdge) rect.setBottom(rect.bottom() + moved.y());
        setGeometry(rect);
        return;
    }
    if (moved.manhattanLength() < QApplication::startDragDistance()) return;
    m_drag.pressed = false;
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
    move(m_drag.startGeometry.topLeft() + moved);  // where the desktop cannot move it
    m_drag.pressed = true;
}

void CSonfexDlg::mouseReleaseEvent(QMouseEvent* event) {
    m_drag.pressed = false;
    QDialog::mouseReleaseEvent(event);
}

void CSonfexDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kTitleBandHeight &&
        EdgesAt(event->position().toPoint()) == Qt::Edges()) {
        event->accept();
        ToggleMaximized();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}

void CSonfexDlg::ToggleMaximized() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}
