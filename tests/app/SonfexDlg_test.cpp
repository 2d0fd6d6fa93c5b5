// The main window: its controls, its options store, and how it closes.
#include <algorithm>
#include <map>
#include <vector>
#include <optional>

#include <QApplication>
#include <QHeaderView>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "app/SonfexDlg.h"
#include "res/Resources.h"
#include "platform/Messages.h"

namespace {

// Opens the store anew at each call, under the same two names as the window does, which is how a
// test sees what the window saved and the window sees what a test stored. QSettings cannot be
// copied; returning it works because the object is built directly in the caller's place.
QSettings Stored() { return QSettings("Quillmark", "Sonfex"); }

// The tests share one persistent store, which outlives a test and even the process, so it is
// emptied on both sides of each test. The window reads it when constructed: a test that wants
// stored values must write them before it makes its CSonfexDlg.
class MainWindowTest : public testing::Test {
protected:
    // Covers what an earlier run left behind when it broke off before its TearDown.
    void SetUp() override { QSettings("Quillmark", "Sonfex").clear(); }
    void TearDown() override { QSettings("Quillmark", "Sonfex").clear(); }
};

// The expected numbers are written out here rather than taken from the window's own layout table,
// so an unintended change there is noticed.
TEST_F(MainWindowTest, EveryControlOfTheTemplateAtItsPixelRectangle) {
    CSonfexDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(627, 525));
    EXPECT_EQ(dlg.m_windowWidth, 627);
    EXPECT_EQ(dlg.m_windowHeight, 525);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Sonfex"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);

    struct Place {
        int id;
        QRect rect;
    };
    // Position and size in the window's own coordinates. The ten buttons of the left column are 35
    // high with a gap of 10, so their tops step by 45: 54, 99, 144 and so on to 459.
    const Place places[] = {
        {IDC_ADD_FILES, {9, 54, 110, 35}},   {IDC_ADD_FOLDER, {9, 99, 110, 35}},  {IDC_REMOVE, {9, 144, 110, 35}},
        {IDC_REMOVE_ALL, {9, 189, 110, 35}}, {IDC_CONVERT, {9, 234, 110, 35}},    {IDC_CONVERT_ALL, {9, 279, 110, 35}},
        {IDC_MERGE_MP3, {9, 324, 110, 35}},  {IDC_OPTIONS, {9, 369, 110, 35}},    {IDC_ABOUT, {9, 414, 110, 35}},
        {IDC_HELP, {9, 459, 110, 35}},       {IDC_CLOSE, {597, 5, 20, 20}},       {IDC_MINIMIZE, {575, 5, 20, 20}},
        {IDC_SWF_LIST, {138, 59, 480, 203}}, {IDC_MP3_LIST, {138, 269, 480, 248}},
    };
    // Each control is found by its id, so this also checks that the ids are tied to the right
    // controls.
    for (const Place& place : places) {
        SCOPED_TRACE(place.id);
        QWidget* control = dlg.GetDlgItem(place.id);
        // ASSERT, since the lines below use the pointer.
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        EXPECT_EQ(control->geometry(), place.rect);
        // The cast gives null for a control of another class. The comparison thus demands both
        // ways: each control but the two lists is a skin button, and the lists are not.
        auto* button = qobject_cast<CSkinButton*>(control);
        EXPECT_EQ(button != nullptr, place.id != IDC_SWF_LIST && place.id != IDC_MP3_LIST);
        if (button != nullptr) {
            EXPECT_TRUE(button->text().isEmpty());  // the label is in the face
        }
    }
    // Compares addresses: the lookup must give the window's own members, not other widgets that
    // happen to lie at the same place.
    EXPECT_EQ(dlg.GetDlgItem(IDC_SWF_LIST), &dlg.m_swfList);
    EXPECT_EQ(dlg.GetDlgItem(IDC_MP3_LIST), &dlg.m_mp3List);
    EXPECT_EQ(dlg.m_closeButton.toolTip(), QStringLiteral("关闭"));
    EXPECT_EQ(dlg.m_minimizeButton.toolTip(), QStringLiteral("最小化"));
    // Centred on the screen's work area, with no frame allowed for.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A frameless window has no frame to add, so both rectangles agree.
    EXPECT_EQ(dlg.frameGeometry(), dlg.geometry());
    // Halving whole pixels can put the centre one off. manhattanLength adds the offsets of both
    // axes, so a single pixel in one direction is allowed, not one in each.
    EXPECT_LE((dlg.frameGeometry().center() - area.center()).manhattanLength(), 1);
}

TEST_F(MainWindowTest, FixLayoutPutsEveryControlBackAtItsRectangle) {
    CSonfexDlg dlg;
    // Direct children only: the controls themselves, not the viewports, headers and scroll bars
    // inside the lists, which the lists place for themselves.
    for (QWidget* control : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) control->move(1, 1);
    // A fixed size sets both the minimum and the maximum, so FixLayout has to replace these limits
    // as well; a plain resize would be held at 600 by 400.
    dlg.setFixedSize(600, 400);
    dlg.FixLayout();
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(627, 525));
    EXPECT_EQ(dlg.GetDlgItem(IDC_MP3_LIST)->geometry(), QRect(138, 269, 480, 248));
    EXPECT_EQ(dlg.GetDlgItem(IDC_CLOSE)->geometry(), QRect(597, 5, 20, 20));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((dlg.frameGeometry().center() - area.center()).manhattanLength(), 1);
}

TEST_F(MainWindowTest, TheBackgroundFillsTheWindowAndShowsAroundTheButtonFaces) {
    CSonfexDlg dlg;
    dlg.show();
    // grab paints the window with its children into a pixmap, so other windows on the screen
    // cannot get into the picture.
    const QImage shot = dlg.grab().toImage();
    const QImage background = LoadBitmapResource(IDB_BACKGROUND);
    // With equal sizes a point has the same coordinates in both pictures. Of the points compared,
    // (128, 100) lies between the buttons, which end before x = 119, and the lists, which begin at
    // 138. (10, 55) is one pixel inside the first button's corner at (9, 54), and (64, 71) is that
    // button's middle: 9 + 55 and 54 + 17.
    ASSERT_EQ(background.size(), QSize(627, 525));
    // A free point of the background, and a corner of a button outside its face (key colour).
    for (const QPoint at : {QPoint(300, 30), QPoint(128, 100), QPoint(10, 55)})
        EXPECT_EQ(shot.pixelColor(at), background.pixelColor(at)) << at.x() << "," << at.y();
    // The face itself is drawn: the button's middle differs from the background.
    EXPECT_NE(shot.pixelColor(64, 71), background.pixelColor(64, 71));
}

TEST_F(MainWindowTest, ListColumnsAndSelectionModes) {
    CSonfexDlg dlg;
    struct Column {
        QString heading;
        Qt::Alignment alignment;
        int width;
    };
    const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight;
    const std::vector<Column> swf = {{"序号", L, 30}, {"文件", L, 120}, {"状态", R, 80},
                                     {"版本", R, 40}, {"尺寸", L, 80},  {"时间", L, 70},
                                     {"速率", R, 50}, {"帧", R, 70},    {"路径", L, 200}};
    const std::vector<Column> mp3 = {{"序号", L, 30}, {"文件", L, 120}, {"格式", L, 50}, {"时间", L, 70},
                                     {"速率", R, 65}, {"类型", L, 60},  {"比特", R, 40}, {"路径", L, 200}};
    // The pair holds a pointer to the list, as a widget cannot be copied, and a copy of the
    // expected columns.
    for (const auto& [list, columns] : {std::pair{&dlg.m_swfList, swf}, std::pair{&dlg.m_mp3List, mp3}}) {
        // ASSERT, because the loop runs over the list's columns and indexes the expected ones: a
        // column too many would read past the vector's end.
        ASSERT_EQ(list->columnCount(), static_cast<int>(columns.size()));
        for (int i = 0; i < list->columnCount(); ++i) {
            SCOPED_TRACE(columns[i].heading.toStdString());
            EXPECT_EQ(list->headerItem()->text(i), columns[i].heading);
            // The header may hold a vertical alignment in the same value; the mask leaves the
            // horizontal part to compare.
            EXPECT_EQ(list->headerItem()->textAlignment(i) & Qt::AlignHorizontal_Mask, columns[i].alignment);
            EXPECT_EQ(list->columnWidth(i), columns[i].width);
        }
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    }
    EXPECT_EQ(dlg.m_swfList.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(dlg.m_mp3List.selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(MainWindowTest, OptionsAsStored) {
    struct Case {
        const char* name;
        // An empty optional leaves the key out of the store, which is a different case from a key
        // with an unusable value. QVariant lets a row store a number or a string under the same
        // key.
        std::optional<QVariant> folder, autoWave2Mp3, delWavAfterCnv;
        std::string expectedFolder;
        int expectedAuto, expectedDel;
    };
    const std::string deep = "/" + std::string(300, 'd') + "/";  // deeper than the 260 bytes of old
    // The limit counts bytes, not characters. 4095 bytes still fit and are taken whole; one more,
    // the "g" added in a row below, and the folder comes back empty instead of cut short.
    const std::string longest(4095, 'f');                       // with its terminating zero: 4096 bytes
    // Absent keys give 1 for both numbers, and so does text that is no number, such as "yes". Each
    // value falls back by itself: in the second row the stored 0 is kept while the absent one
    // becomes 1.
    const Case cases[] = {
        {"first run", {}, {}, {}, "", 1, 1},
        {"auto off, delete absent", {}, 0, {}, "", 0, 1},
        {"both off with a folder", QString("/音乐/flash/"), 0, 0, "/音乐/flash/", 0, 0},
        {"folder of 302 bytes", QString::fromStdString(deep), {}, {}, deep, 1, 1},
        {"folder of 4095 bytes", QString::fromStdString(longest), {}, {}, longest, 1, 1},
        {"folder over the path limit", QString::fromStdString(longest + "g"), {}, {}, "", 1, 1},
        {"unreadable numbers", {}, QString("yes"), QString(""), "", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // This object lives in a block of its own so that it is destroyed, and its values
            // written out, before the window below reads the store.
            QSettings settings = Stored();
            // Without this, keys stored by the row before would still be there in a row that means
            // them to be absent.
            settings.clear();
            if (c.folder) settings.setValue("Options/文件夹", *c.folder);
            if (c.autoWave2Mp3) settings.setValue("Options/AutoWave2Mp3", *c.autoWave2Mp3);
            if (c.delWavAfterCnv) settings.setValue("Options/DelWavAfterCnv", *c.delWavAfterCnv);
        }
        CSonfexDlg dlg;
        EXPECT_EQ(dlg.m_folder, c.expectedFolder);
        EXPECT_EQ(dlg.m_options.AutoWave2Mp3, c.expectedAuto);
        EXPECT_EQ(dlg.m_options.DelWavAfterCnv, c.expectedDel);
    }
}

TEST_F(MainWindowTest, SaveOptionsWritesOnlyWhatTheMaskNames) {
    CSonfexDlg dlg;
    dlg.m_folder = "/movies/";
    // The two numbers differ so that swapped keys would show, and the 0 differs from the default
    // of 1, so reading it back proves that it was stored.
    dlg.m_options = {0, 1};

    // An empty mask must not create keys, not even with default values.
    dlg.SaveOptions(0);
    EXPECT_TRUE(Stored().allKeys().isEmpty());

    dlg.SaveOptions(OPT_FOLDER);
    EXPECT_EQ(Stored().allKeys(), QStringList{"Options/文件夹"});
    EXPECT_EQ(Stored().value("Options/文件夹").toString(), QStringLiteral("/movies/"));

    dlg.SaveOptions(OPT_CONVERT);
    EXPECT_EQ(Stored().value("Options/AutoWave2Mp3").toInt(), 0);
    EXPECT_EQ(Stored().value("Options/DelWavAfterCnv").toInt(), 1);

    CSonfexDlg next;  // the next start reads them back
    EXPECT_EQ(next.m_folder, "/movies/");
    EXPECT_EQ(next.m_options.AutoWave2Mp3, 0);
    EXPECT_EQ(next.m_options.DelWavAfterCnv, 1);
}

TEST_F(MainWindowTest, EnterAndEscNeverCloseTheWindow) {
    CSonfexDlg dlg;
    dlg.show();
    // The casts give the three pointers one type, which the braced list needs. The lists are tried
    // as well as the window because a key that a list does not use goes on to its parent.
    for (QWidget* focus : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(&dlg.m_swfList),
                           static_cast<QWidget*>(&dlg.m_mp3List)}) {
        // Escape rejects a plain QDialog, and Enter presses its default button. Return and Enter
        // are two keys to Qt, the main one and the one on the number pad.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            focus->setFocus();
            QTest::keyClick(focus, key);
            // Closing may be posted rather than done at once, so waiting requests are handled
            // before the window is looked at.
            PumpMessages();
            EXPECT_TRUE(dlg.isVisible()) << focus->objectName().toStdString() << " key " << key;
        }
    }
}

TEST_F(MainWindowTest, CloseButtonEndsTheModalWindowAfterEnterAndEsc) {
    CSonfexDlg dlg;
    bool stillOpenAfterKeys = false;
    // exec does not return until the window closes, so the steps are queued beforehand and run
    // inside its event loop. The result is kept in a flag and checked after exec.
    QTimer::singleShot(0, &dlg, [&] {
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTest::keyClick(&dlg.m_swfList, Qt::Key_Return);
        stillOpenAfterKeys = dlg.isVisible();
        dlg.m_closeButton.click();  // posts the close request
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(stillOpenAfterKeys);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(MainWindowTest, CloseRequestClosesTheWindow) {
    CSonfexDlg dlg;
    dlg.show();
    EXPECT_TRUE(dlg.close());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(MainWindowTest, ButtonsAreNeverDisabledAndEveryCommandHasItsHandler) {
    CSonfexDlg dlg;
    // The ten buttons of the left column and the two in the caption.
    EXPECT_EQ(dlg.findChildren<CSkinButton*>().size(), 12);
    for (CSkinButton* button : dlg.findChildren<CSkinButton*>()) EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // Not only the buttons' ids: the list also has commands without a control in the layout, such
    // as ID_OPEN_SOUND. HasCommand is asked instead of running them, as several would open
    // dialogs.
    for (int id : {IDC_ADD_FILES, IDC_ADD_FOLDER, IDC_OPTIONS, IDC_MERGE_MP3, IDC_ABOUT, ID_WAVES_TO_MP3, ID_ALL_WAVES_TO_MP3, IDC_REMOVE, IDC_REMOVE_ALL, IDC_CONVERT, IDC_CONVERT_ALL, IDC_HELP,
                   IDC_CLOSE, IDC_MINIMIZE, ID_OPEN_MOVIE, ID_OPEN_MOVIE_FOLDER, ID_OPEN_SOUND, ID_OPEN_SOUND_FOLDER,
                   ID_SAVE_SOUND_AS, ID_DELETE_SOUNDS, ID_MERGE_MP3_ENTRY})
        EXPECT_TRUE(dlg.HasCommand(id)) << id;
    EXPECT_FALSE(dlg.IsCommandEnabled(ID_MERGE_MP3_ENTRY));  // an empty MP3 list: the button would open nothing
    dlg.OnCommand(ID_MERGE_MP3_ENTRY);                     // and does nothing
    EXPECT_EQ(dlg.m_accel.size(), 4u);
}

// Tab goes through the ten buttons from top to bottom, then the two lists,
// then the caption buttons, and round again.
TEST_F(MainWindowTest, TabFollowsTheLayout) {
    CSonfexDlg dlg;
    dlg.show();
    dlg.activateWindow();
    // Without an active window there is no focus widget, and the loop below would have nothing to
    // follow.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.m_addFilesButton.setFocus(Qt::TabFocusReason);
    QList<int> order;
    // Fourteen controls and one step more, which must arrive at the first button again.
    for (int i = 0; i < 15; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // A list takes the focus on its own view; its id is on the list.
        while (focus->parentWidget() != &dlg) focus = focus->parentWidget();
        order << focus->objectName().toInt();
        // The key goes to the widget that really has the focus, not to the list that the loop
        // above climbed to.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, QList<int>({IDC_ADD_FILES, IDC_ADD_FOLDER, IDC_REMOVE, IDC_REMOVE_ALL, IDC_CONVERT, IDC_CONVERT_ALL,
                                 IDC_MERGE_MP3, IDC_OPTIONS, IDC_ABOUT, IDC_HELP, IDC_SWF_LIST, IDC_MP3_LIST,
                                 IDC_MINIMIZE, IDC_CLOSE, IDC_ADD_FILES}));
}

// Whichever button has the keyboard's focus shows it at a glance, on the
// light faces and on the title band's blue alike: all around its edge, the
// focus mark stands out from what is there without it.
TEST_F(MainWindowTest, TheFocusedButtonShowsItsMarkOnEveryFace) {
    CSonfexDlg dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The sum of the differences in red, green and blue, from 0 for equal colours to 765 between
    // black and white.
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    for (CSkinButton* button : dlg.findChildren<CSkinButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Takes the focus off the button, so that the first picture shows it at rest.
        dlg.m_swfList.setFocus(Qt::TabFocusReason);
        const QImage rest = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->HasKeyboardFocus());
        const QImage focused = button->grab().toImage();
        ASSERT_EQ(rest.size(), focused.size());
        // Each point of the edge: the mark's three pixels inwards, at least
        // one of them far from what the button shows at rest.
        const int w = rest.width(), h = rest.height();
        int points = 0, marked = 0;
        // Looks at one point of the edge and the two pixels inward from it, in the direction (dx,
        // dy), and keeps the greatest difference. For (0, y, 1, 0) these are x = 0, 1 and 2. The
        // mark may thus lie a pixel or two inside the edge and still count.
        const auto look = [&](int x, int y, int dx, int dy) {
            int best = 0;
            for (int i = 0; i < 3; ++i)
                best = std::max(best, distance(rest.pixel(x + i * dx, y + i * dy), focused.pixel(x + i * dx, y + i * dy)));
            ++points;
            if (best >= 150) ++marked;
        };
        // The first and last three pixels of each side are passed over, which leaves out the
        // corners.
        for (int x = 3; x < w - 3; ++x) {
            look(x, 0, 0, 1);
            look(x, h - 1, 0, -1);
        }
        for (int y = 3; y < h - 3; ++y) {
            look(0, y, 1, 0);
            look(w - 1, y, -1, 0);
        }
        // Equal counts mean that no point of the edge lacks the mark; a dotted or broken line
        // would not do.
        EXPECT_EQ(marked, points);
    }
}

}  // namespace

namespace {

// The border of a list's rows area, as it shows on screen.
std::vector<QRgb> ViewportEdge(CSortListCtrl& list) {
    // RGB32 makes each pixel opaque, as the colour it is compared with is, so equal colours are
    // equal numbers.
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> edge;
    // Samples every fifth pixel of the top row, then of the left column.
    for (int x = 0; x < shot.width(); x += 5) edge.push_back(shot.pixel(x, 0));
    for (int y = 0; y < shot.height(); y += 5) edge.push_back(shot.pixel(0, y));
    return edge;
}

// The list with the keyboard focus shows a frame in the highlight colour,
// with rows (a movie list whose row is selected) and without (an empty
// list): the style alone shows it faintly, or not at all.
TEST_F(MainWindowTest, TheListWithTheFocusShowsAFrame) {
    CSonfexDlg dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    SwfItem item;
    dlg.AddSwfRow("/movies/a.swf", SwfHeaderInfo{}, &item);
    dlg.m_swfList.SetRowSelected(0, true);
    // Makes sure the second list is the case without rows.
    dlg.m_mp3List.DeleteAllRows();
    for (CSortListCtrl* list : {&dlg.m_swfList, &dlg.m_mp3List}) {
        SCOPED_TRACE(list == &dlg.m_swfList ? "the movie list, a row selected" : "the empty sound list");
        // Puts the focus on a button, so that neither list has it in the first picture.
        dlg.m_helpButton.setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const std::vector<QRgb> without = ViewportEdge(*list);
        list->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const std::vector<QRgb> with = ViewportEdge(*list);
        const QRgb mark = list->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        EXPECT_TRUE(std::all_of(with.begin(), with.end(), [mark](QRgb p) { return p == mark; }));
        // Guards the check above: if the edge had the highlight colour without the focus too,
        // finding it there would prove nothing.
        EXPECT_FALSE(std::all_of(without.begin(), without.end(), [mark](QRgb p) { return p == mark; }));
    }
    dlg.FreeAllItems();
}

}  // namespace
