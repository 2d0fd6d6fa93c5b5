// A look at the skin outside the main program: a frameless window with the
// background, the ten image buttons, the caption buttons and two empty lists
// at the main window's rectangles. The About button opens the About box.
// Build with `cmake --build build --target skin_preview`.
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QWindow>

#include "controls/AboutDlg.h"
#include "controls/SkinButton.h"
#include "platform/DialogUnits.h"
#include "res/Resources.h"

namespace {

struct ButtonPlace {
    int bitmapId;
    QRect rect;
};

// The ten buttons form one column at x 9, each 35 pixels high and 45 below the one before: the
// tenth starts at 54 + 9 * 45 = 459 and ends at 494, inside the 525-pixel window. An eleventh
// would run from 504 to 539, past the bottom edge.
const ButtonPlace kButtons[] = {
    {IDB_ADD_FILES, {9, 54, 110, 35}},   {IDB_ADD_FOLDER, {9, 99, 110, 35}},  {IDB_REMOVE, {9, 144, 110, 35}},
    {IDB_REMOVE_ALL, {9, 189, 110, 35}}, {IDB_CONVERT, {9, 234, 110, 35}},    {IDB_CONVERT_ALL, {9, 279, 110, 35}},
    {IDB_MERGE_MP3, {9, 324, 110, 35}},  {IDB_OPTIONS, {9, 369, 110, 35}},    {IDB_ABOUT, {9, 414, 110, 35}},
    {IDB_HELP, {9, 459, 110, 35}},
};

// Buttons and lists get this window as parent, so Qt deletes them with it. The class declares no
// signals or slots and connects through function pointers and lambdas, so it needs no Q_OBJECT.
class PreviewWindow : public QWidget {
public:
    PreviewWindow() {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setWindowTitle(QStringLiteral("Sonfex"));
        setWindowIcon(LoadIconResource(IDR_MAINFRAME));
        setFont(DialogFont());
        setFixedSize(627, 525);
        m_background = LoadBitmapResource(IDB_BACKGROUND);
        for (const ButtonPlace& place : kButtons) {
            auto* button = new CSkinButton(this);
            button->setGeometry(place.rect);
            button->LoadBitmaps(place.bitmapId, QColor(0, 0, 0));
            button->UseParentBackground(false);
            if (place.bitmapId == IDB_ABOUT)
                connect(button, &QAbstractButton::clicked, this, [this] { CAboutDlg(this).DoModal(); });
        }
        // A frameless window gets no title bar from the system, so these two buttons do its
        // minimizing and closing, and mousePressEvent does its dragging.
        auto* minimize = new CSkinButton(this);
        minimize->setGeometry(575, 5, 20, 20);
        minimize->LoadIcons(IDI_MINIMIZE);
        minimize->UseParentBackground(false);
        minimize->SetTipText(QStringLiteral("最小化"));
        connect(minimize, &QAbstractButton::clicked, this, &QWidget::showMinimized);
        auto* close = new CSkinButton(this);
        close->setGeometry(597, 5, 20, 20);
        close->LoadIcons(IDI_CLOSE);
        close->UseParentBackground(false);
        close->SetTipText(QStringLiteral("关闭"));
        connect(close, &QAbstractButton::clicked, this, &QWidget::close);

        const QStringList swfColumns = {"序号", "文件", "状态", "版本", "尺寸", "时间", "速率", "帧", "路径"};
        const QStringList mp3Columns = {"序号", "文件", "格式", "时间", "速率", "类型", "比特", "路径"};
        for (const auto& [rect, columns] : {std::pair{QRect(138, 59, 480, 203), swfColumns},
                                            std::pair{QRect(138, 269, 480, 248), mp3Columns}}) {
            auto* list = new QTreeWidget(this);
            list->setGeometry(rect);
            list->setRootIsDecorated(false);
            list->setHeaderLabels(columns);
            // Nine columns of 60 pixels need 540, more than the 480 of the upper list, which
            // therefore scrolls sideways.
            list->header()->setDefaultSectionSize(60);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_background); }
    void mousePressEvent(QMouseEvent* event) override {
        // The window handle is null until the native window exists. The window system carries the
        // drag on from here, so no move events are followed.
        if (event->button() == Qt::LeftButton && windowHandle() != nullptr) windowHandle()->startSystemMove();
    }

private:
    QImage m_background;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Made after the application and so destroyed before it, as Qt requires of widgets.
    PreviewWindow window;
    window.show();
    return application.exec();
}
