// The skin's images by id: sizes, the key colour around the button faces in
// both languages, which language the default locale picks, the icons and the
// toolbar strip cut for the menus.
#include <algorithm>
#include <string>
#include <vector>

#include <QLocale>
#include <QPixmap>

#include <gtest/gtest.h>

#include "res/Resources.h"

namespace {

const int kFaces[] = {IDB_ADD_FILES, IDB_ADD_FOLDER, IDB_ABOUT,      IDB_CONVERT, IDB_CONVERT_ALL,
                      IDB_HELP,      IDB_REMOVE,     IDB_REMOVE_ALL, IDB_OPTIONS, IDB_MERGE_MP3};

bool IsBlack(QRgb pixel) { return (pixel & 0xffffff) == 0; }

// Makes a locale the default for the life of the object (the images with
// words follow it), then puts the previous default back.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// The image as committed in the source tree, read without the resource system.
QImage SourceImage(int id, const char* suffix) {
    return QImage(QStringLiteral(SONFEX_SOURCE_DIR "/res/images/bitmap_%1%2.png").arg(id).arg(QLatin1String(suffix)))
        .convertToFormat(QImage::Format_RGB32);
}

const QLocale kChinese(QLocale::Chinese, QLocale::China);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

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

TEST(SkinImages, ButtonFacesAreKeyedOnBlackAroundAndHaveNoBlackInsideInBothLanguages) {
    for (const QLocale& locale : {kChinese, kEnglish}) {
        SCOPED_TRACE(locale.name().toStdString());
        const DefaultLocale language(locale);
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
}

TEST(SkinImages, EnglishFacesShareTheChinesePictureAndDifferInTheLabelOnly) {
    for (const int id : kFaces) {
        SCOPED_TRACE(id);
        const QImage chinese = SourceImage(id, "");
        const QImage english = SourceImage(id, "_en");
        ASSERT_EQ(english.size(), chinese.size());
        // Edge, key colour and picture (left of x = 34) are the same pixels.
        EXPECT_EQ(english.copy(0, 0, 34, 32), chinese.copy(0, 0, 34, 32));
        for (int y = 0; y < 32; ++y)
            for (const int x : {104, 105, 106, 107}) ASSERT_EQ(english.pixel(x, y), chinese.pixel(x, y)) << x << "," << y;
        // The label is another, and stays inside its box, clear of the face's edge.
        EXPECT_NE(english.copy(34, 0, 70, 32), chinese.copy(34, 0, 70, 32));
    }
}

// No label comes near the face's edge or the picture: its ink keeps four
// pixels inside the label's box (x 35 to 104) in both languages.
TEST(SkinImages, LabelsKeepClearOfTheFacesEdge) {
    for (const char* suffix : {"", "_en"}) {
        for (const int id : kFaces) {
            SCOPED_TRACE(std::to_string(id) + suffix);
            const QImage face = SourceImage(id, suffix);
            for (int y = 3; y < 29; ++y) {
                for (int x = 33; x < 107; ++x) {
                    if (x >= 39 && x < 101) continue;
                    EXPECT_GT(face.pixelColor(x, y).lightness(), 140) << x << "," << y;
                }
            }
        }
    }
}

// Qt's resource system serves the English images when the default locale's
// language is English (any country), and the Chinese ones otherwise. The
// program makes English the default when it shows English texts.
TEST(SkinImages, TheDefaultLocalesLanguagePicksTheImagesWithWords) {
    const struct {
        QLocale locale;
        const char* suffix;
    } cases[] = {
        {QLocale::c(), ""},
        {kChinese, ""},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), ""},
        {QLocale(QLocale::German, QLocale::Germany), ""},
        {kEnglish, "_en"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "_en"},
        {QLocale(QLocale::English, QLocale::India), "_en"},
    };
    for (const auto& [locale, suffix] : cases) {
        SCOPED_TRACE(locale.name().toStdString());
        const DefaultLocale language(locale);
        for (const int id : {static_cast<int>(IDB_BACKGROUND), static_cast<int>(IDB_ADD_FILES),
                             static_cast<int>(IDB_MERGE_MP3)}) {
            const QImage expected = SourceImage(id, suffix);
            ASSERT_FALSE(expected.isNull()) << id;
            EXPECT_EQ(LoadBitmapResource(id), expected) << id;
        }
    }
    // The images without words are the same in every language.
    const QImage strip = LoadToolbarResource(IDR_TOOLBAR);
    const DefaultLocale english(kEnglish);
    EXPECT_EQ(LoadToolbarResource(IDR_TOOLBAR), strip);
    EXPECT_EQ(LoadIconResource(IDR_MAINFRAME).availableSizes().size(), 3);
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
