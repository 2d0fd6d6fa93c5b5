// The skin's images by id: sizes, the key colour around the button faces,
// the icons and the toolbar strip cut for the menus.
#include <algorithm>
#include <vector>

#include <QPixmap>

#include <gtest/gtest.h>

#include "res/Resources.h"

namespace {

const int kFaces[] = {IDB_ADD_FILES, IDB_ADD_FOLDER, IDB_ABOUT,      IDB_CONVERT, IDB_CONVERT_ALL,
                      IDB_HELP,      IDB_REMOVE,     IDB_REMOVE_ALL, IDB_OPTIONS, IDB_MERGE_MP3};

bool IsBlack(QRgb pixel) { return (pixel & 0xffffff) == 0; }

TEST(SkinImages, BackgroundHasTheWindowsSizeAndABlueBandBehindTheCaptionButtons) {
    const QImage background = LoadBitmapResource(IDB_BACKGROUND);
    ASSERT_EQ(background.size(), QSize(627, 525));
    // The caption buttons' white marks need a dark blue ground.
    for (const QPoint p : {QPoint(585, 15), QPoint(607, 15)}) {
        const QColor ground = background.pixelColor(p);
        EXPECT_GT(ground.blue(), ground.red() + 60) << p.x();
        EXPECT_LT(ground.lightness(), 160) << p.x();
    }
    // The body behind the buttons and lists is light.
    EXPECT_GT(background.pixelColor(128, 300).lightness(), 200);
}

TEST(SkinImages, ButtonFacesAreKeyedOnBlackAroundAndHaveNoBlackInside) {
    for (const int id : kFaces) {
        SCOPED_TRACE(id);
        const QImage face = LoadBitmapResource(id);
        ASSERT_EQ(face.size(), QSize(108, 32));
        for (const QPoint corner : {QPoint(0, 0), QPoint(107, 0), QPoint(0, 31), QPoint(107, 31)})
            EXPECT_TRUE(IsBlack(face.pixel(corner)));
        for (int y = 3; y < 29; ++y)
            for (int x = 3; x < 105; ++x) ASSERT_FALSE(IsBlack(face.pixel(x, y))) << x << "," << y;
    }
    // Each face is its own picture.
    for (const int a : kFaces) {
        for (const int b : kFaces) {
            if (a < b) {
                EXPECT_NE(LoadBitmapResource(a), LoadBitmapResource(b)) << a << " " << b;
            }
        }
    }
}

TEST(SkinImages, Icons) {
    const QIcon app = LoadIconResource(IDR_MAINFRAME);
    QList<QSize> sizes = app.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));

    for (const int id : {IDI_CLOSE, IDI_MINIMIZE}) {
        SCOPED_TRACE(id);
        const QIcon icon = LoadIconResource(id);
        ASSERT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
        const QImage image = icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // clear around the mark
        int white = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) white += image.pixel(x, y) == qRgba(255, 255, 255, 255) ? 1 : 0;
        EXPECT_GE(white, 10);
    }
    EXPECT_TRUE(LoadIconResource(9999).isNull());
    EXPECT_TRUE(LoadBitmapResource(9999).isNull());
    EXPECT_FALSE(LoadCursorResource(9999));
}

TEST(SkinImages, ToolbarIconsByCommand) {
    const QImage strip = LoadToolbarResource(IDR_TOOLBAR);
    ASSERT_EQ(strip.size(), QSize(7 * 16, 16));  // seven buttons, the separator takes no image
    EXPECT_EQ(ToolbarCommands(), (std::vector<int>{1004, 1000, 1010, 0, 1017, 1014, 32781, 32780}));

    const std::pair<int, int> images[] = {{1004, 0}, {1000, 1}, {1010, 2}, {1017, 3},
                                          {1014, 4}, {32781, 5}, {32780, 6}};
    for (const auto& [command, index] : images) {
        SCOPED_TRACE(command);
        const QIcon icon = ToolbarIcon(command);
        ASSERT_FALSE(icon.isNull());
        // Pixmaps hold premultiplied pixels: compare both in that form, so that
        // faint pixels rounded by the premultiplication still compare equal.
        const QImage image =
            icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image, strip.copy(index * 16, 0, 16, 16).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    for (const int command : {0, 1005, 32771, 32779}) EXPECT_TRUE(ToolbarIcon(command).isNull()) << command;
}

}  // namespace
