// The context menus of the two lists: menu 129 with its pop-ups, the enable
// pass that runs just before a pop-up opens, and where a pop-up opens.
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "app/ProgressDlg.h"
#include "app/Resource.h"
#include "app/SonfexDlg.h"
#include "res/Resources.h"

namespace {

struct MenuEntry {
    int id;             // 0 for a separator
    const char* text;   // untranslated, with the accelerator hint after a tab
};

constexpr int kSeparator = 0;

// Pop-up 0, "_POPUP_SWF_".
constexpr MenuEntry kSwfPopup[] = {
    {ID_OPEN_MOVIE, QT_TRANSLATE_NOOP("CSonfexDlg", "打开(&O)")},
    {IDC_REMOVE, QT_TRANSLATE_NOOP("CSonfexDlg", "移除(&R)\tDel")},
    {IDC_REMOVE_ALL, QT_TRANSLATE_NOOP("CSonfexDlg", "移除全部(&L)")},
    {kSeparator, nullptr},
    {IDC_CONVERT, QT_TRANSLATE_NOOP("CSonfexDlg", "转换(&C)")},
    {IDC_CONVERT_ALL, QT_TRANSLATE_NOOP("CSonfexDlg", "转换全部(&V)")},
    {kSeparator, nullptr},
    {IDC_ADD_FILES, QT_TRANSLATE_NOOP("CSonfexDlg", "添加文件(&A)...\tCtrl+O")},
    {IDC_ADD_FOLDER, QT_TRANSLATE_NOOP("CSonfexDlg", "添加文件夹(&F)...")},
    {kSeparator, nullptr},
    {ID_OPEN_MOVIE_FOLDER, QT_TRANSLATE_NOOP("CSonfexDlg", "打开 Swf 文件夹(&S)...")},
};

// Pop-up 1, "_POPUP_MP3_".
constexpr MenuEntry kMp3Popup[] = {
    {ID_OPEN_SOUND, QT_TRANSLATE_NOOP("CSonfexDlg", "打开(&O)")},
    {ID_PREVIEW_SOUND, QT_TRANSLATE_NOOP("CSonfexDlg", "试听(&L)\tSpace")},
    {ID_DELETE_SOUNDS, QT_TRANSLATE_NOOP("CSonfexDlg", "删除(&D)\tShift+Del")},
    {ID_SAVE_SOUND_AS, QT_TRANSLATE_NOOP("CSonfexDlg", "保存为(&A)...\tCtrl+S")},
    {ID_OPEN_SOUND_FOLDER, QT_TRANSLATE_NOOP("CSonfexDlg", "打开 Mp3 文件夹(&F)...")},
    {kSeparator, nullptr},
    {ID_MERGE_MP3_ENTRY, QT_TRANSLATE_NOOP("CSonfexDlg", "合并 Mp3...")},
    {kSeparator, nullptr},
    {ID_WAVES_TO_MP3, QT_TRANSLATE_NOOP("CSonfexDlg", "转换为 Mp3(&C)")},
    {ID_ALL_WAVES_TO_MP3, QT_TRANSLATE_NOOP("CSonfexDlg", "转换全部 Wave 为 Mp3(&W)")},
};

// Ids of the system's own commands (the window menu) are never disabled here.
constexpr int kFirstSystemCommand = 0xF000;

template <size_t N>
QMenu* MakePopup(QMenu* menu, const char* name, const MenuEntry (&entries)[N]) {
    QMenu* popup = menu->addMenu(QString::fromLatin1(name));
    popup->setObjectName(QString::fromLatin1(name));
    for (const MenuEntry& entry : entries) {
        if (entry.id == kSeparator) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(ToolbarIcon(entry.id), CSonfexDlg::tr(entry.text));
        action->setData(entry.id);
    }
    return popup;
}

}  // namespace

void CSonfexDlg::CreateMenus() {
    m_menu = new QMenu(this);
    const QMenu* popups[] = {MakePopup(m_menu, "_POPUP_SWF_", kSwfPopup), MakePopup(m_menu, "_POPUP_MP3_", kMp3Popup)};
    for (const QMenu* popup : popups) {
        connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdatePopup(const_cast<QMenu*>(popup)); });
    }
    // Right clicks and the menu key reach the lists' own widgets first.
    for (CSortListCtrl* list : {&m_swfList, &m_mp3List}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
}

QMenu* CSonfexDlg::GetPopup(int index) const {
    const QList<QAction*> entries = m_menu ? m_menu->actions() : QList<QAction*>();
    if (index < 0 || index >= entries.size()) return nullptr;
    return entries[index]->menu();
}

// One pass over the entries: each takes its command's enable rule; an entry
// whose command has no handler is disabled; a sub-menu follows its first entry.
void CSonfexDlg::UpdatePopup(QMenu* popup) {
    for (QAction* action : popup->actions()) {
        if (action->isSeparator()) continue;
        if (QMenu* sub = action->menu()) {
            const QList<QAction*> subEntries = sub->actions();
            if (!subEntries.isEmpty()) action->setEnabled(IsCommandEnabled(subEntries.front()->data().toInt()));
            continue;
        }
        const int id = action->data().toInt();
        if (id < kFirstSystemCommand) action->setEnabled(IsCommandEnabled(id));
    }
}

void CSonfexDlg::TrackPopup(int index, const QPoint& globalPos) {
    QMenu* popup = GetPopup(index);
    if (popup == nullptr) return;
    const QAction* chosen = popup->exec(globalPos);
    if (chosen != nullptr) OnCommand(chosen->data().toInt());
}

// A context-menu request on a list opens its pop-up: at the mouse, or, from
// the keyboard, at the centre of the list. Space in the MP3 list listens to
// the selected sound (or stops it).
bool CSonfexDlg::eventFilter(QObject* watched, QEvent* event) {
    // During a batch (the filter is the application's then), Esc cancels it
    // in the main window as in its progress window.
    if (m_busy && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched->isWidgetType()) {
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (window == this || (qobject_cast<CProgressDlg*>(window) != nullptr && window->parentWidget() == this)) {
            CancelBatch();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == &m_mp3List) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat()) OnCommand(ID_PREVIEW_SOUND);
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu) {
        CSortListCtrl* list = nullptr;
        for (CSortListCtrl* candidate : {&m_swfList, &m_mp3List}) {
            if (watched == candidate || watched == candidate->viewport()) list = candidate;
        }
        if (list != nullptr) {
            auto* request = static_cast<QContextMenuEvent*>(event);
            const QPoint at = request->reason() == QContextMenuEvent::Keyboard
                                  ? list->mapToGlobal(list->rect().center())
                                  : request->globalPos();
            TrackPopup(list == &m_swfList ? 0 : 1, at);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
