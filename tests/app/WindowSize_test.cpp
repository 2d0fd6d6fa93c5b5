// The main window that grows: it opens at its original 627 x 525 with the
// original layout; larger, its background is laid out in pieces (the
// frame's corners, the title band's words and the button column keep their
// pixels, one plain column and two plain rows are repeated), the lists and
// their name columns take the room, the caption buttons stay in the corner;
// it is maximized by a double click on its title band, resized by dragging
// its edges, and its size and columns are kept across runs.
#include <QApplication>
#include <QHeaderView>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "app/SonfexDlg.h"
#include "app/WindowSkin.h"
#include "res/Resources.h"

namespace {

using namespace windowskin;

QSettings Stored() { return QSettings("Quillmark", "Sonfex"); }

class WindowSize : public testing::Test {
protected:
    void SetUp() override { Stored().clear(); }
    void TearDown() override { Stored().clear(); }
};

// Of the background, each language's: the column and the rows that are
// repeated must be plain, or the repetition would show (a line drawn
// there would become a band). Run after scripts/make-skin.sh, this is what
// tells that the generator left them so.
TEST_F(WindowSize, TheRepeatedColumnAndRowsOfTheBackgroundArePlain) {
    for (const char* locale : {"zh_CN", "en_US"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const QImage background = LoadBitmapResource(IDB_BACKGROUND).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(background.size(), kOriginalSize);
        for (int y = 0; y < background.height(); ++y) {
            for (int dx : {-2, -1, 1, 2})
                ASSERT_EQ(background.pixel(kRepeatedColumn, y), background.pixel(kRepeatedColumn + dx, y)) << "row " << y;
        }
        for (const int row : {kSwfRepeatedRow, kMp3RepeatedRow}) {
            for (int x = 0; x < background.width(); ++x) {
                for (int dy : {-1, 1}) {
                    const QColor here = background.pixelColor(x, row), near = background.pixelColor(x, row + dy);
                    ASSERT_LE(std::abs(here.red() - near.red()) + std::abs(here.green() - near.green()) +
                                  std::abs(here.blue() - near.blue()),
                              3)
                        << "row " << row << ", column " << x;
                }
            }
        }
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// Every pixel of the composed background is a pixel of the original: its
// own, moved right or down by what was added, or a copy of the repeated
// column or row.
TEST_F(WindowSize, TheBackgroundIsLaidOutInPiecesNeverStretched) {
    const QImage original = LoadBitmapResource(IDB_BACKGROUND).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(ComposeBackground(original, kOriginalSize), original);
    for (const QSize size : {QSize(628, 525), QSize(627, 526), QSize(1280, 1024), QSize(900, 600)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage composed = ComposeBackground(original, size);
        ASSERT_EQ(composed.size(), size);
        const Growth growth = GrowthOf(size);
        EXPECT_EQ(growth.columns, size.width() - 627);
        EXPECT_EQ(growth.swfRows + growth.mp3Rows, size.height() - 525);
        EXPECT_GE(growth.mp3Rows, growth.swfRows);  // the sounds' list gets the most
        const auto sourceX = [&](int x) {
            return x <= kRepeatedColumn ? x : x <= kRepeatedColumn + growth.columns ? kRepeatedColumn : x - growth.columns;
        };
        const auto sourceY = [&](int y) {
            if (y <= kSwfRepeatedRow) return y;
            if (y <= kSwfRepeatedRow + growth.swfRows) return kSwfRepeatedRow;
            y -= growth.swfRows;
            if (y <= kMp3RepeatedRow) return y;
            if (y <= kMp3RepeatedRow + growth.mp3Rows) return kMp3RepeatedRow;
            return y - growth.mp3Rows;
        };
        for (int y = 0; y < size.height(); y += 7)
            for (int x = 0; x < size.width(); x += 3)
                ASSERT_EQ(composed.pixel(x, y), original.pixel(sourceX(x), sourceY(y))) << x << "," << y;
        // The four corners of the frame, whole.
        for (const QRect corner : {QRect(0, 0, 40, 40), QRect(587, 0, 40, 40), QRect(0, 485, 40, 40), QRect(587, 485, 40, 40)}) {
            const QPoint shift(corner.left() > kRepeatedColumn ? growth.columns : 0,
                               corner.top() > kMp3RepeatedRow ? growth.swfRows + growth.mp3Rows : 0);
            EXPECT_EQ(composed.copy(corner.translated(shift)), original.copy(corner));
        }
    }
}

TEST_F(WindowSize, LargerTheListsAndTheirNameColumnsTakeTheRoom) {
    CSonfexDlg dlg;
    dlg.show();
    ASSERT_EQ(dlg.size(), QSize(627, 525));
    const QRect buttons = dlg.GetDlgItem(IDC_HELP)->geometry();
    dlg.resize(1027, 725);
    EXPECT_EQ(dlg.m_windowWidth, 1027);
    EXPECT_EQ(dlg.m_windowHeight, 725);
    // The button column stays; the caption buttons keep to the corner.
    EXPECT_EQ(dlg.GetDlgItem(IDC_ADD_FILES)->geometry(), QRect(9, 54, 110, 35));
    EXPECT_EQ(dlg.GetDlgItem(IDC_HELP)->geometry(), buttons);
    EXPECT_EQ(dlg.GetDlgItem(IDC_CLOSE)->geometry(), QRect(997, 5, 20, 20));
    EXPECT_EQ(dlg.GetDlgItem(IDC_MINIMIZE)->geometry(), QRect(975, 5, 20, 20));
    // 400 columns and 200 rows more: 80 of them for the SWF list, 120 for the MP3 list.
    EXPECT_EQ(dlg.m_swfList.geometry(), QRect(138, 59, 880, 283));
    EXPECT_EQ(dlg.m_mp3List.geometry(), QRect(138, 349, 880, 368));
    EXPECT_EQ(dlg.m_swfList.columnWidth(1), 120 + 200);
    EXPECT_EQ(dlg.m_swfList.columnWidth(8), 200 + 200);
    EXPECT_EQ(dlg.m_swfList.columnWidth(2), 80);
    EXPECT_EQ(dlg.m_mp3List.columnWidth(1), 120 + 200);
    EXPECT_EQ(dlg.m_mp3List.columnWidth(7), 200 + 200);
    // What the window shows is the composed background around its controls.
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = ComposeBackground(LoadBitmapResource(IDB_BACKGROUND), QSize(1027, 725));
    for (const QPoint at : {QPoint(300, 30), QPoint(900, 30), QPoint(1020, 720), QPoint(3, 700), QPoint(128, 600)})
        EXPECT_EQ(shot.pixel(at), expected.pixel(at)) << at.x() << "," << at.y();

    // Back to the original size: the original layout and widths again.
    dlg.resize(627, 525);
    EXPECT_EQ(dlg.m_mp3List.geometry(), QRect(138, 269, 480, 248));
    EXPECT_EQ(dlg.m_swfList.columnWidth(1), 120);
    EXPECT_EQ(dlg.GetDlgItem(IDC_CLOSE)->geometry(), QRect(597, 5, 20, 20));
    // No smaller than the skin.
    dlg.resize(400, 300);
    EXPECT_EQ(dlg.size(), QSize(627, 525));
}

TEST_F(WindowSize, ADoubleClickOnTheTitleBandMaximizesAndAgainRestores) {
    CSonfexDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseDClick(&dlg, Qt::LeftButton, {}, QPoint(300, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.isMaximized() && dlg.width() > 627; }));
    EXPECT_EQ(dlg.m_mp3List.geometry().right(), dlg.width() - 10);
    QTest::mouseDClick(&dlg, Qt::LeftButton, {}, QPoint(300, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.isMaximized() && dlg.size() == QSize(627, 525); }));
    // Below the band, a double click is nothing.
    QTest::mouseDClick(&dlg, Qt::LeftButton, {}, QPoint(128, 300));
    QApplication::processEvents();
    EXPECT_FALSE(dlg.isMaximized());
}

// Where the desktop does not resize the window itself (here the offscreen
// platform), it follows the mouse from its edge; its size never goes below
// the skin's.
TEST_F(WindowSize, DraggingAnEdgeResizesTheWindow) {
    CSonfexDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QPoint corner(dlg.width() - 2, dlg.height() - 2);
    QTest::mousePress(&dlg, Qt::LeftButton, {}, corner);
    QTest::mouseMove(&dlg, corner + QPoint(150, 80));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, corner + QPoint(150, 80));
    EXPECT_EQ(dlg.size(), QSize(777, 605));
    const QPoint left(1, 200);
    QTest::mousePress(&dlg, Qt::LeftButton, {}, left);
    QTest::mouseMove(&dlg, left + QPoint(400, 0));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, left + QPoint(400, 0));
    EXPECT_EQ(dlg.width(), 627);
}

TEST_F(WindowSize, TheSizeAndTheColumnsAreKeptAcrossRuns) {
    {
        CSonfexDlg dlg;
        dlg.show();
        dlg.resize(760, 590);  // within the offscreen screen
        // The user widens the SWF list's status column and narrows the MP3 list's file column.
        dlg.m_swfList.header()->resizeSection(2, 130);
        dlg.m_mp3List.header()->resizeSection(1, 100 + (760 - 627) / 2);
        dlg.close();
    }
    QSettings settings = Stored();
    EXPECT_EQ(settings.value("Window/Width").toInt(), 760);
    EXPECT_EQ(settings.value("Window/Height").toInt(), 590);
    EXPECT_EQ(settings.value("Window/Maximized").toInt(), 0);
    EXPECT_EQ(settings.value("Window/SwfColumns").toString(), QStringLiteral("30,120,130,40,80,70,50,70,200"));
    EXPECT_EQ(settings.value("Window/Mp3Columns").toString(), QStringLiteral("30,100,50,70,65,60,40,200"));
    {
        CSonfexDlg next;
        next.show();
        EXPECT_EQ(next.size(), QSize(760, 590));
        EXPECT_EQ(next.m_swfList.columnWidth(2), 130);
        EXPECT_EQ(next.m_mp3List.columnWidth(1), 100 + (760 - 627) / 2);
        EXPECT_EQ(next.m_mp3List.columnWidth(7), 200 + (760 - 627) - (760 - 627) / 2);
    }
    // Widths that make no sense, or of another number of columns, are not
    // taken; a size is never below the skin's, nor beyond the screen's room.
    settings.setValue("Window/SwfColumns", QStringLiteral("30,120"));
    settings.setValue("Window/Mp3Columns", QStringLiteral("30,x,50,70,65,60,40,200"));
    settings.setValue("Window/Width", 100);
    settings.setValue("Window/Height", 5000);
    settings.sync();
    CSonfexDlg odd;
    EXPECT_EQ(odd.size().width(), 627);
    EXPECT_EQ(odd.size().height(), QGuiApplication::primaryScreen()->availableGeometry().height());
    EXPECT_EQ(odd.m_swfList.columnWidth(2), 80);
    EXPECT_EQ(odd.m_mp3List.columnWidth(1), 120);
}

TEST_F(WindowSize, AMaximizedWindowOpensMaximizedAndKeepsItsOwnSize) {
    {
        CSonfexDlg dlg;
        dlg.show();
        dlg.resize(700, 550);
        dlg.showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.isMaximized(); }));
        dlg.close();
    }
    EXPECT_EQ(Stored().value("Window/Maximized").toInt(), 1);
    EXPECT_EQ(Stored().value("Window/Width").toInt(), 700);
    CSonfexDlg next;
    next.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.isMaximized(); }));
    next.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.size() == QSize(700, 550); }));
}

}  // namespace
