#include "app/SonfexDlg.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QWindow>

#include "app/Resource.h"
#include "platform/DialogUnits.h"
#include "platform/Messages.h"

namespace {

// Template 102 in dialog units: the window and its controls in tab order.
constexpr int kTemplateWidth = 418;
constexpr int kTemplateHeight = 350;

struct ControlPlace {
    int id;
    int left, top, width, height;
};

constexpr ControlPlace kControls[] = {
    {IDC_ADD_FILES, 6, 36, 73, 23},   {IDC_ADD_FOLDER, 6, 66, 73, 23},  {IDC_REMOVE, 6, 96, 73, 23},
    {IDC_REMOVE_ALL, 6, 126, 73, 23}, {IDC_CONVERT, 6, 156, 73, 23},    {IDC_CONVERT_ALL, 6, 186, 73, 23},
    {IDC_OPTIONS, 6, 246, 73, 23},    {IDC_ABOUT, 6, 276, 73, 23},      {IDC_HELP, 6, 306, 73, 23},
    {IDC_SWF_LIST, 92, 39, 320, 135}, {IDC_MP3_LIST, 92, 179, 320, 165}, {IDC_MINIMIZE, 383, 3, 13, 13},
    {IDC_CLOSE, 398, 3, 13, 13},      {IDC_MERGE_MP3, 6, 216, 73, 23},
};

}  // namespace

CSonfexDlg::CSonfexDlg(QWidget* parent)
    : QDialog(parent),
      m_swfList(this),
      m_mp3List(this),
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
      m_minimizeButton(this) {
    CreateControls();
    OnInitDialog();
}

CSonfexDlg::~CSonfexDlg() {
    FreeAllItems();
    // The lists outlive this part of the window: nothing may call back into it.
    m_swfList.blockSignals(true);
    m_mp3List.blockSignals(true);
}

// Gives every control of the template its id, its rectangle and its tab place.
void CSonfexDlg::CreateControls() {
    setFont(DialogFont());
    const std::map<int, QWidget*> controls = {
        {IDC_ADD_FILES, &m_addFilesButton}, {IDC_SWF_LIST, &m_swfList},       {IDC_MP3_LIST, &m_mp3List},
        {IDC_ADD_FOLDER, &m_addFolderButton}, {IDC_REMOVE, &m_removeButton},  {IDC_REMOVE_ALL, &m_removeAllButton},
        {IDC_MINIMIZE, &m_minimizeButton},  {IDC_CONVERT, &m_convertButton},  {IDC_CONVERT_ALL, &m_convertAllButton},
        {IDC_ABOUT, &m_aboutButton},        {IDC_CLOSE, &m_closeButton},      {IDC_OPTIONS, &m_optionsButton},
        {IDC_MERGE_MP3, &m_mergeButton},    {IDC_HELP, &m_helpButton},
    };
    QWidget* previous = nullptr;
    for (const ControlPlace& place : kControls) {
        QWidget* control = controls.at(place.id);
        control->setObjectName(QString::number(place.id));
        control->setGeometry(DialogUnitsToPixels(place.left, place.top, place.width, place.height));
        control->setFocusPolicy(Qt::StrongFocus);
        if (previous != nullptr) setTabOrder(previous, control);
        previous = control;
    }

    // Until the window has its skin, the buttons show the labels of their faces.
    const std::pair<QPushButton*, const char*> labels[] = {
        {&m_addFilesButton, "添加文件"}, {&m_addFolderButton, "添加文件夹"}, {&m_removeButton, "移除"},
        {&m_removeAllButton, "移除全部"}, {&m_convertButton, "转换"},        {&m_convertAllButton, "转换全部"},
        {&m_optionsButton, "选项"},       {&m_mergeButton, "合并 Mp3"},      {&m_aboutButton, "关于"},
        {&m_helpButton, "帮助"},          {&m_closeButton, "×"},             {&m_minimizeButton, "_"},
    };
    for (const auto& [button, label] : labels) {
        button->setText(QString::fromUtf8(label));
        // Enter in a list must not press a button: no button is ever the default.
        button->setAutoDefault(false);
        button->setDefault(false);
        const int id = button->objectName().toInt();
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }

    m_swfList.setSelectionMode(QAbstractItemView::SingleSelection);
    m_mp3List.setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(&m_swfList, &QTreeWidget::itemSelectionChanged, this, &CSonfexDlg::OnSwfItemChanged);
    connect(&m_swfList, &QTreeWidget::currentItemChanged, this, &CSonfexDlg::OnSwfItemChanged);
    connect(&m_swfList, &QTreeWidget::itemDoubleClicked, this, [this] { OnCommand(ID_OPEN_MOVIE); });
    connect(&m_mp3List, &QTreeWidget::itemDoubleClicked, this, [this] { OnCommand(ID_OPEN_SOUND); });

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
    m_commands[ID_WAVES_TO_MP3] = {[this] { OnConvertToMp3(); }, [this] {
                                       for (int row : m_mp3List.GetSelectedRows())
                                           if (IsWaveRow(row)) return true;
                                       return false;
                                   }};
    m_commands[ID_ALL_WAVES_TO_MP3] = {[this] { OnConvertAllToMp3(); }, [this] { return m_waveCount != 0; }};
    m_commands[IDC_MERGE_MP3] = {[this] { OnMergeMp3(); }, {}};
    m_commands[IDC_OPTIONS] = {[this] { OnOptions(); }, {}};
    m_commands[IDC_HELP] = {[this] { OnHelp(); }, {}};
    m_commands[IDC_MINIMIZE] = {[this] { OnMinimize(); }, {}};
    m_commands[IDC_CLOSE] = {[this] { OnClose(); }, {}};
}

void CSonfexDlg::OnCommand(int id) {
    const auto found = m_commands.find(id);
    if (found != m_commands.end() && found->second.handler) found->second.handler();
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
    // A window of its own on the taskbar, drawn without the system's caption and border.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    if (!m_icon.isNull()) setWindowIcon(m_icon);
    setWindowTitle(QStringLiteral("Sonfex"));
    CreateAccelerators();
    CreateListColumns();

    CreateMenus();
    m_closeButton.setToolTip(QStringLiteral("关闭"));
    m_minimizeButton.setToolTip(QStringLiteral("最小化"));

    setFixedSize(DialogUnitsToPixelsX(kTemplateWidth), DialogUnitsToPixelsY(kTemplateHeight));
    m_windowWidth = width();
    m_windowHeight = height();

    setAcceptDrops(true);
    LoadOptions();
    return true;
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

// A close request (the close button, Alt+F4, the taskbar) ends the window,
// except while a batch runs: the window is disabled then, and the unit in
// hand must complete.
void CSonfexDlg::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::done(QDialog::Rejected);
    event->accept();
}

// The window has no caption: it is moved by dragging its free background.
void CSonfexDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}
