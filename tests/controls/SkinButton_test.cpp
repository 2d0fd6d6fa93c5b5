// The skinned button: result codes, which image shows in which state, where
// image and caption go, the key-colour mask over the parent's background, the
// gray copy, disabled drawing, hover, focus, tooltip and link address.
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "controls/SkinButton.h"
#include "platform/ScriptedShell.h"
#include "res/Resources.h"

namespace {

const QColor kBlack(0, 0, 0);
const QColor kFace(236, 236, 236);
const QColor kRed(200, 30, 30);
const QColor kBlue(30, 30, 200);
const QColor kGreen(30, 160, 30);
const QColor kMagenta(220, 0, 220);
// The button's place in the window. Its last pixel is (109, 34) in its own coordinates, and its
// origin is not (0, 0), so a background copied without adding the button's position gives other
// colours than the tests expect.
const QRect kPlace(20, 30, 110, 35);

// A parent that paints a pattern in which every pixel's colour tells where it
// is, so that a copy of it taken from the wrong place shows.
class Backdrop : public QWidget {
public:
    // Added to x when the red channel is computed. Changing it changes what At() answers at once,
    // while pixels already painted or copied keep the old pattern; the tests of the background
    // copy depend on that gap.
    int shift = 0;

    // Red follows x and green follows three times y, each wrapped to a byte: with no shift, (20,
    // 30) gives red 20, green 90, blue 77. The result carries an opaque alpha, so callers mask it
    // with 0xffffff before comparing.
    QRgb At(const QPoint& p) const { return qRgb((p.x() + shift) & 0xff, (p.y() * 3) & 0xff, 77); }

protected:
    // Computes the whole pattern but draws the exposed part alone, with the same rectangle as
    // source and target. Each pixel thus keeps the colour of its own position even in a partial
    // repaint, or when a child asks for a piece of the background.
    void paintEvent(QPaintEvent* event) override {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) image.setPixel(x, y, At({x, y}));
        QPainter painter(this);
        painter.drawImage(event->rect().topLeft(), image, event->rect());
    }
};

// The format has an alpha channel, so the image can serve as a bitmap with a key colour and as the
// picture of an icon.
QImage Filled(QSize size, const QColor& color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QIcon IconOf(const QImage& image) { return QIcon(QPixmap::fromImage(image)); }

// The smallest rectangle holding every pixel of that colour.
QRect Bounds(const QImage& image, const QColor& color) {
    // Starts as a null rectangle; uniting that with the first match gives just the match. If no
    // pixel has the colour the result stays empty, which the tests read as "this image is not
    // shown". Alpha is ignored and the colour must match exactly.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (color.rgb() & 0xffffff)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Sum of the three channel differences, from 0 for equal colours to 765 between black and white.
int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixel farthest from the ground colour: the ink of antialiased text.
QColor Ink(const QImage& image, const QColor& ground) {
    // Starting from the ground itself means an image without any ink returns the ground colour.
    // The comparison is strict, so the first of several equally distant pixels wins.
    QColor ink = ground;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Distance(image.pixelColor(x, y), ground) > Distance(ink, ground)) ink = image.pixelColor(x, y);
    return ink;
}

// The smallest rectangle of pixels that are none of the given colours.
QRect BoundsOfOthers(const QImage& image, std::initializer_list<QColor> colors) {
    // Used to find a caption: the blended pixels at the rims of its letters have neither the face
    // colour nor the text colour, so looking for the text colour alone would give too small a
    // rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            bool known = false;
            for (const QColor& color : colors) known = known || (image.pixel(x, y) & 0xffffff) == (color.rgb() & 0xffffff);
            if (!known) bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

// Gives each test a patterned parent window, not yet shown, with one push button in it. Tests that
// need another style call Make() again; those that need exposure, focus or activation call Show()
// or Activate() first.
class SkinButtonTest : public testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 150);
        Make(CSkinButton::Style::PushButton);
    }

    // Replaces the button by a fresh one, so colours, images, hover and checked state start over.
    // The old button is destroyed on the assignment, after the new one has been built.
    void Make(CSkinButton::Style style) {
        button = std::make_unique<CSkinButton>(&window, style);
        button->setGeometry(kPlace);
        // A child created after its window is already visible stays hidden until it is shown
        // itself, which matters for the tests that call Make() after Show().
        button->show();
    }

    void Show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Qt gives the keyboard focus to a widget in the active window only, so tests that check
    // hasFocus() or focus colours go through here rather than through Show().
    void Activate() {
        Show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A plain face: one colour in every state, no edge, black captions.
    void PlainFace() {
        // Even indexes are faces and odd ones captions. With the edge off as well, the button's
        // area holds nothing but the face colour, the image and the caption, which is what
        // Bounds() and BoundsOfOthers() need.
        for (int i = 0; i < 6; ++i) button->SetStateColor(i, i % 2 == 0 ? kFace : kBlack);
        button->ShowEdge(false);
    }

    // The mouse moving over the button (buttons held as given).
    void MoveOver(Qt::MouseButtons buttons = Qt::NoButton, QPoint at = QPoint(50, 17)) {
        // The event is sent straight to the button, so the real cursor does not have to move. A
        // move event names no button of its own; those held down go into the separate buttons
        // argument.
        QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(button.get(), &move);
    }

    // grab() renders the widget on request, so this works in tests that never show the window. The
    // fixed format makes two shots comparable pixel by pixel.
    QImage Grab() { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Renders the button anew on each call, so two calls in a row can differ if the state changed
    // in between. Alpha is cut off: compare with masked colours.
    QRgb GrabPixel(int x, int y) { return Grab().pixel(x, y) & 0xffffff; }

    // Must stay declared before the button. Members are destroyed in reverse order, so the button
    // goes first and takes itself off its parent; the other way round the window would delete its
    // child and the pointer would delete it a second time.
    Backdrop window;
    std::unique_ptr<CSkinButton> button;
};

TEST_F(SkinButtonTest, ResultCodesOfTheSetters) {
    PlainFace();
    EXPECT_EQ(button->LoadBitmaps(IDB_ADD_FILES, kBlack), kSkinButtonOk);
    EXPECT_EQ(button->LoadIcons(IDI_CLOSE, kGrayCopy), kSkinButtonOk);
    EXPECT_EQ(button->LoadIcons(IDR_MAINFRAME), kSkinButtonOk);

    // A missing first image leaves none, without an error; a missing second counts as none.
    EXPECT_EQ(button->LoadBitmaps(9999, kBlack), kSkinButtonOk);
    EXPECT_EQ(Bounds(Grab(), kFace), QRect(QPoint(0, 0), kPlace.size()));
    EXPECT_EQ(button->LoadIcons(IDI_CLOSE, 9999), kSkinButtonOk);
    // The close mark has white pixels, so finding white shows that the first icon is drawn
    // although the second id does not exist.
    EXPECT_FALSE(Bounds(Grab(), Qt::white).isEmpty());

    // An icon that gives no image: 1, and every image is gone.
    EXPECT_EQ(button->AttachIcons(QIcon(QStringLiteral("/nonexistent/picture.png"))), kSkinButtonImageUnreadable);
    EXPECT_EQ(Bounds(Grab(), kFace), QRect(QPoint(0, 0), kPlace.size()));

    // Valid indexes run from 0 to 5. A rejected index must leave the colours alone, which the loop
    // below checks against what PlainFace() set.
    EXPECT_EQ(button->SetStateColor(6, kRed), kSkinButtonBadColorIndex);
    EXPECT_EQ(button->SetStateColor(-1, kRed), kSkinButtonBadColorIndex);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(button->StateColor(i), i % 2 == 0 ? kFace : kBlack) << i;
    EXPECT_EQ(button->SetStateColor(5, kRed), kSkinButtonOk);
    EXPECT_EQ(button->StateColor(5), kRed);
    // Resetting puts the palette's Button colour back at even indexes and its ButtonText colour at
    // odd ones, including index 5, which was just made red.
    EXPECT_EQ(button->ResetStateColors(), kSkinButtonOk);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(button->StateColor(i), button->palette().color(i % 2 == 0 ? QPalette::Button : QPalette::ButtonText));

    // A cursor that cannot be loaded reports an error and sets none; id 0 is no error and takes
    // the current cursor away. WA_SetCursor tells whether the widget has a cursor of its own,
    // which cursor() cannot, as it falls back to the parent's.
    EXPECT_EQ(button->LoadHoverCursor(9999), kSkinButtonImageUnreadable);
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));
    button->SetHoverCursor(QCursor(Qt::CrossCursor));
    EXPECT_EQ(button->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(button->LoadHoverCursor(0), kSkinButtonOk);
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));

    EXPECT_EQ(button->ShowEdge(true), kSkinButtonOk);
    EXPECT_EQ(button->SetLinkAddress(QStringLiteral("https://sonfex.example.org/")), kSkinButtonOk);
    // On a push button the call succeeds but has no effect.
    EXPECT_EQ(button->SetChecked(true), kSkinButtonOk);
    EXPECT_FALSE(button->IsChecked());  // not a check box
}

// Bitmaps and icons exclude each other: attaching one kind drops the other, so the kind attached
// last is the one drawn.
TEST_F(SkinButtonTest, IconsAndBitmapsReplaceEachOther) {
    PlainFace();
    button->AttachBitmaps(Filled({20, 10}, kRed), kBlack);
    button->AttachIcons(IconOf(Filled({16, 16}, kBlue)));
    EXPECT_TRUE(Bounds(Grab(), kRed).isEmpty());
    EXPECT_FALSE(Bounds(Grab(), kBlue).isEmpty());
    button->AttachBitmaps(Filled({20, 10}, kRed), kBlack);
    EXPECT_FALSE(Bounds(Grab(), kRed).isEmpty());
    EXPECT_TRUE(Bounds(Grab(), kBlue).isEmpty());
}

TEST_F(SkinButtonTest, TheFirstImageShowsWhilePressedOrHoveredTheSecondAtRest) {
    struct Case {
        const char* name;
        CSkinButton::Style style;
        // What is done to the button before the shot: a mouse move, setDown() and SetChecked().
        bool hover, down, checked;
        // True if the first (red) image is expected, false for the second (blue) one.
        bool first;
    };
    // Hovering brings up the first image on a push button but not on a check box, where the
    // checked state does so instead. Pressing does it on both.
    const Case cases[] = {
        {"push at rest", CSkinButton::Style::PushButton, false, false, false, false},
        {"push hovered", CSkinButton::Style::PushButton, true, false, false, true},
        {"push pressed", CSkinButton::Style::PushButton, false, true, false, true},
        {"check at rest", CSkinButton::Style::CheckBox, false, false, false, false},
        {"check hovered", CSkinButton::Style::CheckBox, true, false, false, false},
        {"check checked", CSkinButton::Style::CheckBox, false, false, true, true},
        {"check pressed", CSkinButton::Style::CheckBox, false, true, false, true},
    };
    Show();
    for (const Case& c : cases) {
        for (const bool icons : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (icons ? " (icons)" : " (bitmaps)"));
            // A new button for each case, since hover, pressed and checked state would otherwise
            // carry over from the case before.
            Make(c.style);
            PlainFace();
            if (icons)
                button->AttachIcons(IconOf(Filled({16, 16}, kRed)), IconOf(Filled({16, 16}, kBlue)));
            else
                button->AttachBitmaps(Filled({20, 10}, kRed), kBlack, Filled({20, 10}, kBlue), kBlack);
            if (c.hover) MoveOver();
            button->setDown(c.down);
            button->SetChecked(c.checked);
            const QImage shot = Grab();
            // Both colours are checked, so a case fails if the wrong image shows, if both do, or
            // if neither does.
            EXPECT_EQ(Bounds(shot, kRed).isEmpty(), !c.first);
            EXPECT_EQ(Bounds(shot, kBlue).isEmpty(), c.first);
        }
    }
    // With one image only, it shows in every state.
    Make(CSkinButton::Style::PushButton);
    PlainFace();
    button->AttachBitmaps(Filled({20, 10}, kRed), kBlack);
    EXPECT_FALSE(Bounds(Grab(), kRed).isEmpty());
}

TEST_F(SkinButtonTest, ImageCentredWithoutCaptionAndBesideTheCentredCaption) {
    PlainFace();
    button->AttachBitmaps(Filled({20, 10}, kMagenta), kBlack);
    EXPECT_EQ(Bounds(Grab(), kMagenta), QRect(45, 12, 20, 10));  // (110 - 20) / 2, (35 - 10) / 2

    button->setText(QStringLiteral("转换"));
    const QImage shot = Grab();
    // With a caption the image goes to x = 3 and keeps its vertical place: (35 - 10) / 2 is 12 in
    // whole numbers. It ends before x = 3 + 20 = 23, where the caption's area begins.
    EXPECT_EQ(Bounds(shot, kMagenta), QRect(3, 12, 20, 10));
    // The caption is centred in what is right of the image: 23 to 110.
    const QRect text = BoundsOfOthers(shot, {kFace, kMagenta});
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GT(text.left(), 23);
    // right() and bottom() are the last pixels inside, so 1 is added to get the true middle. The
    // target is 66.5 across and 17.5 down; the tolerances allow for glyphs that do not fill their
    // cells evenly.
    EXPECT_NEAR((text.left() + text.right() + 1) / 2.0, (23 + 110) / 2.0, 1.5);
    EXPECT_NEAR((text.top() + text.bottom() + 1) / 2.0, 35 / 2.0, 2.5);

    // Icons are placed the same way.
    button->setText(QString());
    button->AttachIcons(IconOf(Filled({16, 16}, kMagenta)));
    // (110 - 16) / 2 = 47 and (35 - 16) / 2 = 9, rounded down.
    EXPECT_EQ(Bounds(Grab(), kMagenta), QRect(47, 9, 16, 16));
}

TEST_F(SkinButtonTest, PressingMovesImageAndCaptionOnePixelExceptInCheckMode) {
    for (const bool checkMode : {false, true}) {
        SCOPED_TRACE(checkMode ? "check box" : "push button");
        Make(checkMode ? CSkinButton::Style::CheckBox : CSkinButton::Style::PushButton);
        PlainFace();
        button->AttachBitmaps(Filled({20, 10}, kMagenta), kBlack);
        button->setText(QStringLiteral("合并 Mp3"));
        const QImage rest = Grab();
        button->setDown(true);
        const QImage pressed = Grab();
        const QPoint offset = checkMode ? QPoint(0, 0) : QPoint(1, 1);
        EXPECT_EQ(Bounds(pressed, kMagenta), Bounds(rest, kMagenta).translated(offset));
        // The caption is compared by its bounds in the two shots, so the test does not depend on
        // which font is installed.
        EXPECT_EQ(BoundsOfOthers(pressed, {kFace, kMagenta}), BoundsOfOthers(rest, {kFace, kMagenta}).translated(offset));
        QRect captionRect(0, 0, 110, 35);
        // The rectangle returned starts at the image's place but runs to the button's bottom right
        // corner instead of ending with the image. Pressed, a push button gets (4, 13) to (110,
        // 35) and a check box stays at (3, 12) to (109, 34).
        EXPECT_EQ(CSkinButton::PlaceImage(QRect(0, 0, 110, 35), QSize(20, 10), true, true, checkMode, captionRect),
                  QRect(QPoint(3, 12), QPoint(109, 34)).translated(offset));
        EXPECT_EQ(captionRect, QRect(QPoint(23, 0), QPoint(109, 34)));  // the caption's part does not move here
    }
}

TEST_F(SkinButtonTest, KeyColouredPixelsShowTheParentsBackground) {
    QImage bitmap(20, 10, QImage::Format_RGB32);
    // Every third pixel along a row is the key, shifted from row to row, so keyed and solid pixels
    // are neighbours and a mask that is off by one pixel fails.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) bitmap.setPixelColor(x, y, (x + y) % 3 == 0 ? kBlack : kRed);
    button->AttachBitmaps(bitmap, kBlack);
    // Passing false does not switch the parent's background off: after this call the button shows
    // it, as the loop below checks for each pixel.
    button->UseParentBackground(false);
    Show();
    const QImage shot = Grab();
    const QPoint image(45, 12);
    for (int y = 0; y < kPlace.height(); ++y) {
        for (int x = 0; x < kPlace.width(); ++x) {
            const QPoint p(x, y);
            const bool inImage = QRect(image, bitmap.size()).contains(p);
            const bool key = inImage && bitmap.pixelColor(p - image) == kBlack;
            // Three cases: image pixels show red, keyed pixels inside the image show the parent,
            // and so does everything outside the image. The last also means that no edge is drawn
            // at rest.
            const QRgb expected = (inImage && !key) ? kRed.rgb() : window.At(kPlace.topLeft() + p);
            ASSERT_EQ(shot.pixel(p) & 0xffffff, expected & 0xffffff) << x << "," << y;
        }
    }

    // Without the parent's background the key shows the face colour.
    Make(CSkinButton::Style::PushButton);
    PlainFace();
    button->AttachBitmaps(bitmap, kBlack);
    // The image begins at (45, 12), so this is bitmap pixel (0, 0), a key pixel, and the next one
    // is (1, 0), a red one.
    EXPECT_EQ(GrabPixel(45, 12), kFace.rgb() & 0xffffff);
    EXPECT_EQ(GrabPixel(46, 12), kRed.rgb() & 0xffffff);
}

TEST_F(SkinButtonTest, TheParentsBackgroundIsCopiedOnceUntilColoursChangeOrItIsAskedForAgain) {
    button->UseParentBackground(false);
    Show();
    const QPoint origin = kPlace.topLeft();
    // The first drawing takes the copy. Pixel (5, 5) of the button lies at (25, 35) in the window,
    // where red is 25 now and 65 once the shift is 40.
    EXPECT_EQ(GrabPixel(5, 5), window.At(origin + QPoint(5, 5)) & 0xffffff);

    window.shift = 40;  // the parent now paints another pattern
    window.update();
    QApplication::processEvents();
    const QRgb now = window.At(origin + QPoint(5, 5)) & 0xffffff;
    EXPECT_NE(GrabPixel(5, 5), now);  // still the copy

    // New colours reach the button through its parent's palette (the
    // application's palette reaches widgets only once the event loop runs).
    QPalette changed = window.palette();
    changed.setColor(QPalette::Button, QColor(1, 2, 3));
    window.setPalette(changed);
    // The palette change made the button drop its copy, so this shot takes a new one with the
    // shift of 40.
    EXPECT_EQ(GrabPixel(5, 5), now);

    // No repaint is needed here: a stale button still shows the shift of 40, and a new copy has
    // the parent paint itself with the current shift.
    window.shift = 90;
    EXPECT_NE(GrabPixel(5, 5), window.At(origin + QPoint(5, 5)) & 0xffffff);
    // Calling it again is the way to refresh the copy when the parent changes its picture without
    // a change of colours or place.
    button->UseParentBackground(false);
    EXPECT_EQ(GrabPixel(5, 5), window.At(origin + QPoint(5, 5)) & 0xffffff);

    // A button that moves copies the background at its new place.
    button->move(origin + QPoint(7, 3));
    // The button moved by (7, 3), so its pixel (5, 5) now lies at (12, 8) from the old origin.
    EXPECT_EQ(GrabPixel(5, 5), window.At(origin + QPoint(12, 8)) & 0xffffff);
}

TEST(SkinButtonGray, GrayCopyWeighsTheChannelsAndKeepsBlackAndOpacity) {
    // This format stores colour and alpha separately, so the half transparent and the fully
    // transparent pixel keep the exact channels given here. A premultiplied one would round the
    // former and lose the latter's white.
    QImage icon(5, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(200, 100, 50, 255));  // 59.8 + 58.7 + 5.7 = 124.2
    icon.setPixel(1, 0, qRgba(0, 0, 0, 255));
    icon.setPixel(2, 0, qRgba(100, 100, 100, 255));  // exactly 100, not 99
    icon.setPixel(3, 0, qRgba(10, 20, 30, 128));     // 2.99 + 11.74 + 3.42 = 18.15
    icon.setPixel(4, 0, qRgba(255, 255, 255, 0));
    const QImage gray = CSkinButton::GrayCopy(icon);
    // The weights are 0.299, 0.587 and 0.114, and the fraction is dropped.
    EXPECT_EQ(gray.pixel(0, 0), qRgba(124, 124, 124, 255));
    EXPECT_EQ(gray.pixel(1, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(gray.pixel(2, 0), qRgba(100, 100, 100, 255));
    EXPECT_EQ(gray.pixel(3, 0), qRgba(18, 18, 18, 128));
    EXPECT_EQ(gray.pixel(4, 0), qRgba(255, 255, 255, 0));
}

TEST_F(SkinButtonTest, TheGrayCopyShowsAtRestAndTheColourWhenHovered) {
    PlainFace();
    QImage icon = Filled({16, 16}, QColor(200, 100, 50));
    for (int x = 0; x < 16; ++x) icon.setPixelColor(x, 0, kBlack);
    button->AttachIcons(IconOf(icon), kGrayCopy);
    Show();
    // The icon lies at (47, 9), so this is its pixel (8, 8), and y = 9 below is its black top row.
    EXPECT_EQ(GrabPixel(55, 17), qRgb(124, 124, 124) & 0xffffff);
    EXPECT_EQ(GrabPixel(55, 9), 0u);  // black stays black
    MoveOver();
    EXPECT_EQ(GrabPixel(55, 17), qRgb(200, 100, 50) & 0xffffff);
}

TEST_F(SkinButtonTest, DisabledImagesAndCaptionsAreEmbossed) {
    PlainFace();
    // Drawn at (45, 12), so bitmap pixel (x, y) appears at (45 + x, 12 + y). An image pixel that
    // is not ground gives a shadow at its own place and a highlight one pixel right and down; the
    // shadow covers the highlight where they meet.
    QImage bitmap = Filled({20, 10}, kRed);
    bitmap.setPixelColor(10, 5, Qt::white);  // white counts as ground
    bitmap.setPixelColor(0, 9, kBlack);      // the key too
    button->AttachBitmaps(bitmap, kBlack);
    button->setEnabled(false);
    const QRgb shadow = button->palette().color(QPalette::Dark).rgb() & 0xffffff;
    const QRgb highlight = button->palette().color(QPalette::Light).rgb() & 0xffffff;
    const QImage shot = Grab();
    EXPECT_TRUE(Bounds(shot, kRed).isEmpty());
    EXPECT_EQ(shot.pixel(45, 12) & 0xffffff, shadow);
    EXPECT_EQ(shot.pixel(64, 21) & 0xffffff, shadow);
    EXPECT_EQ(shot.pixel(65, 22) & 0xffffff, highlight);  // one pixel down and right
    // Bitmap pixel (11, 6), right and down of the white one. It is red, so it has its own shadow.
    EXPECT_EQ(shot.pixel(56, 18) & 0xffffff, shadow);
    EXPECT_EQ(shot.pixel(55, 17) & 0xffffff, highlight);  // a ground pixel only gets its neighbour's highlight
    // Bitmap pixel (0, 9). What would cast a highlight on it lies left of the image, so nothing
    // covers the face here.
    EXPECT_EQ(shot.pixel(45, 21) & 0xffffff, kFace.rgb() & 0xffffff);  // the key shows the face

    // A null image removes the bitmap, so that shadow and highlight found in the next shot come
    // from the caption.
    button->AttachBitmaps(QImage(), kBlack);
    button->setText(QStringLiteral("选项"));
    const QImage caption = Grab();
    EXPECT_FALSE(Bounds(caption, QColor(shadow)).isEmpty());
    EXPECT_FALSE(Bounds(caption, QColor(highlight)).isEmpty());
    EXPECT_TRUE(Bounds(caption, kBlack).isEmpty());
}

TEST_F(SkinButtonTest, StateColoursPaintFaceAndCaption) {
    // Six clearly different colours, so a shot tells which index was used for the face and which
    // for the text.
    const QColor colors[] = {QColor(250, 250, 190), QColor(210, 0, 0),   QColor(190, 250, 250),
                             QColor(0, 0, 210),     QColor(250, 190, 250), QColor(0, 210, 0)};
    for (int i = 0; i < 6; ++i) button->SetStateColor(i, colors[i]);
    button->ShowEdge(false);
    button->setText(QStringLiteral("帮助"));
    Activate();
    struct Step {
        const char* name;
        std::function<void()> act;
        int face, text;
    };
    // The steps run in this order and build on each other. The button keeps the focus from the
    // second step on, so the third shows that hovering outranks focus. The fourth ends the hover
    // first, so that pressing alone accounts for colours 0 and 1.
    const Step steps[] = {
        {"at rest", [&] { button->clearFocus(); }, 2, 3},
        {"focused", [&] { button->setFocus(); }, 4, 3},  // the focused caption keeps colour 3
        {"hovered", [&] { MoveOver(); }, 0, 1},
        {"pressed",
         [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(button.get(), &leave);
             button->setDown(true);
         },
         0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const QImage shot = Grab();
        EXPECT_EQ(QColor(shot.pixel(2, 2)), colors[step.face]);
        // Thin antialiased strokes may have no pixel in the pure text colour, hence a distance
        // instead of equality.
        EXPECT_LT(Distance(Ink(shot, colors[step.face]), colors[step.text]), 60);
    }
}

TEST_F(SkinButtonTest, HoverEdgeFollowsTheMouseButNotADragIn) {
    button->UseParentBackground(false);
    Activate();
    const QRgb background = window.At(kPlace.topLeft()) & 0xffffff;
    const QRgb highlight = button->palette().color(QPalette::Light).rgb() & 0xffffff;
    const QRgb shadow = button->palette().color(QPalette::Dark).rgb() & 0xffffff;

    // A move with a button held that was not pressed here must not start the hover.
    MoveOver(Qt::LeftButton);  // dragged in from elsewhere
    EXPECT_FALSE(button->IsHovering());
    EXPECT_EQ(GrabPixel(0, 0), background);
    MoveOver();
    EXPECT_TRUE(button->IsHovering());
    EXPECT_EQ(GrabPixel(0, 0), highlight);  // raised
    EXPECT_EQ(GrabPixel(109, 34), shadow);
    // Pressing swaps light and dark at the two corners while the hover goes on.
    button->setDown(true);
    EXPECT_EQ(GrabPixel(0, 0), shadow);  // sunken
    EXPECT_EQ(GrabPixel(109, 34), highlight);
    button->setDown(false);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button.get(), &leave);
    EXPECT_FALSE(button->IsHovering());
    EXPECT_EQ(GrabPixel(0, 0), background);

    // Losing the focus, and the window going inactive, end the hover too.
    button->setFocus();
    // The button has the focus here, so giving it to the edit sends it a focus-out event, which
    // ends the hover.
    MoveOver();
    ASSERT_TRUE(button->IsHovering());
    QLineEdit other(&window);
    other.show();
    other.setFocus();
    EXPECT_FALSE(button->IsHovering());
    // This time the edit has the focus, so the button loses none when the other window is
    // activated; the deactivation alone must end the hover.
    MoveOver();
    ASSERT_TRUE(button->IsHovering());
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_FALSE(button->IsHovering());

    // Without edges nothing is drawn around the image in any state.
    button->ShowEdge(false);
    MoveOver();
    EXPECT_EQ(GrabPixel(0, 0), background);
    button->setDown(true);
    EXPECT_EQ(GrabPixel(0, 0), background);
}

TEST_F(SkinButtonTest, ADoubleClickGivesTwoClicks) {
    Show();
    QSignalSpy clicks(button.get(), &QAbstractButton::clicked);
    const QPoint at(50, 17);
    const QPoint global = button->mapToGlobal(at);
    // As the system reports it: press, release, double click, release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The buttons held are those after the event: on a release the left one is no longer among
        // them.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(button.get(), &event);
    }
    // Here the double click stands in for the second press, so it has to press the button itself.
    EXPECT_EQ(clicks.count(), 2);
    // As Qt reports it: the second press comes before the double click.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(button.get(), &event);
    }
    // The spy keeps counting, so this is two more. The button is already down when the double
    // click arrives, and that must not add a third click.
    EXPECT_EQ(clicks.count(), 4);
}

TEST_F(SkinButtonTest, CheckModeTogglesOnClickAndKeepsItsState) {
    Make(CSkinButton::Style::CheckBox);
    EXPECT_TRUE(button->IsCheckMode());
    Show();
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_TRUE(button->IsChecked());
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_FALSE(button->IsChecked());
    // Unlike on a push button, setting the state from code works here, without a click.
    button->SetChecked(true);
    EXPECT_TRUE(button->IsChecked());
}

TEST_F(SkinButtonTest, DisablingAFocusedButtonMovesTheFocusToTheNextTabStopOrTheParent) {
    // window: [button] [panel: first, second] [after]
    QPushButton after(&window);
    QWidget panel(&window);
    // Declared after the panel, so they are destroyed before it and the panel does not try to
    // delete objects on the stack.
    CSkinButton first(&panel), second(&panel);
    QLineEdit disabled(&panel);
    disabled.setEnabled(false);
    // Each call puts its second widget right behind its first, so the chain has to be built from
    // front to back.
    QWidget::setTabOrder(button.get(), &first);
    QWidget::setTabOrder(&first, &disabled);
    QWidget::setTabOrder(&disabled, &second);
    QWidget::setTabOrder(&second, &after);
    Activate();

    first.setFocus();
    ASSERT_TRUE(first.hasFocus());
    first.setEnabled(false);
    EXPECT_TRUE(second.hasFocus());  // the disabled edit is passed over

    second.setEnabled(false);  // no other tab stop in the panel: the panel itself
    // The button behind the panel would be the next tab stop, but the search stays within the
    // disabled button's own parent and falls back to that parent.
    EXPECT_EQ(QApplication::focusWidget(), &panel);

    button->setFocus();
    button->setEnabled(false);
    // The parent is the window now. Both buttons in the panel are disabled by this time, so the
    // last button is the next one that can take the focus.
    EXPECT_EQ(QApplication::focusWidget(), &after);

    // A button without the focus leaves it where it is.
    second.setEnabled(true);
    after.setFocus();
    second.setEnabled(false);
    EXPECT_EQ(QApplication::focusWidget(), &after);
}

// Enter, keypad Enter and Space press the focused push button; Enter presses
// no button without the focus (not even the default one) and no check box.
TEST(SkinButtonKeys, EnterAndSpacePressTheFocusedPushButtonOnly) {
    // A dialog, because QDialog handles Enter itself by looking for a default button. The test
    // shows that this does not reach a skinned button that lacks the focus.
    QDialog dialog;
    CSkinButton button(&dialog, CSkinButton::Style::DefaultPushButton);
    CSkinButton check(&dialog, CSkinButton::Style::CheckBox);
    QLineEdit edit(&dialog);
    EXPECT_TRUE(button.IsDefault());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QSignalSpy checkClicks(&check, &QAbstractButton::clicked);

    struct Press {
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Totals since the start, not clicks per key, so a row that repeats the numbers of the row
        // before means that its key did nothing.
        int clicks, checkClicks;
    };
    const Press presses[] = {
        {&button, Qt::Key_Return, Qt::NoModifier, 1, 0},
        {&button, Qt::Key_Enter, Qt::KeypadModifier, 2, 0},
        {&button, Qt::Key_Space, Qt::NoModifier, 3, 0},
        {&button, Qt::Key_Return, Qt::ControlModifier, 3, 0},
        {&edit, Qt::Key_Return, Qt::NoModifier, 3, 0},
        {&check, Qt::Key_Return, Qt::NoModifier, 3, 0},
        {&check, Qt::Key_Space, Qt::NoModifier, 3, 1},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.key);
        press.target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(press.target, press.key, press.modifiers);
        EXPECT_EQ(clicks.count(), press.clicks);
        EXPECT_EQ(checkClicks.count(), press.checkClicks);
    }
    // None of the Enter presses closed the dialog.
    EXPECT_TRUE(dialog.isVisible());

    // A key held down presses the button once.
    button.setFocus(Qt::TabFocusReason);
    // The last argument marks the event as an automatic repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&button, &repeat);
    EXPECT_EQ(clicks.count(), 3);
}

// A focus that came from the keyboard shows the focus mark: a ring in the
// highlight colour around the button with a white one inside it. A focus
// from a click shows nothing.
TEST_F(SkinButtonTest, KeyboardFocusShowsTheFocusMark) {
    button->UseParentBackground(false);
    QLineEdit before(&window);
    // Clear of the button, which spans (20, 30) to (129, 64), so the edit does not cover any pixel
    // read below.
    before.setGeometry(200, 100, 50, 20);
    QWidget::setTabOrder(&before, button.get());
    Activate();
    const QRgb background = window.At(kPlace.topLeft()) & 0xffffff;
    // The window is active here, hence the active colour group. The outer ring is two pixels wide,
    // at 0 and 1 from each edge, and the inner one begins at 2: on the right side x = 108 is outer
    // and 107 is inner.
    const QRgb outer = button->palette().color(QPalette::Active, QPalette::Highlight).rgb() & 0xffffff;
    const QRgb inner = button->palette().color(QPalette::Active, QPalette::HighlightedText).rgb() & 0xffffff;

    before.setFocus();
    // A real Tab key press lets Qt pass on the reason of the focus change, which the button needs
    // in order to tell this focus from one set by a click or by code.
    QTest::keyClick(&before, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(button->HasKeyboardFocus());
    for (const QPoint at : {QPoint(0, 0), QPoint(1, 1), QPoint(109, 34), QPoint(108, 17), QPoint(55, 0)})
        EXPECT_EQ(GrabPixel(at.x(), at.y()), outer) << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(2, 2), QPoint(107, 32), QPoint(2, 17), QPoint(55, 32)})
        EXPECT_EQ(GrabPixel(at.x(), at.y()), inner) << at.x() << "," << at.y();

    before.setFocus();
    EXPECT_EQ(GrabPixel(0, 0), background);
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(50, 17));
    ASSERT_TRUE(button->hasFocus());
    EXPECT_FALSE(button->HasKeyboardFocus());
    // Ends any hover left by the click; its raised edge would change the corner pixel and be
    // mistaken for a focus mark.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button.get(), &leave);
    EXPECT_EQ(GrabPixel(0, 0), background);
}

// The disabled look is for a button disabled itself; a button whose window
// is disabled (during a batch) looks exactly as at rest.
TEST_F(SkinButtonTest, ADisabledParentLeavesTheLookAlone) {
    button->LoadBitmaps(IDB_ADD_FILES, kBlack);
    button->UseParentBackground(false);
    Show();
    const QImage atRest = Grab();
    window.setEnabled(false);
    // Qt reports a child of a disabled parent as disabled too, so isEnabled() alone cannot decide
    // whether to draw the disabled look.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(Grab(), atRest);
    window.setEnabled(true);
    button->setEnabled(false);
    EXPECT_NE(Grab(), atRest);
    // Enabling a parent again does not enable a child that was disabled by itself, and the look
    // has to survive this round trip as well.
    window.setEnabled(false);
    window.setEnabled(true);
    EXPECT_FALSE(button->isEnabled());  // still disabled by itself
    EXPECT_NE(Grab(), atRest);
}

TEST_F(SkinButtonTest, TooltipTextAndActivation) {
    button->SetTipText(QStringLiteral("关闭"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("关闭"));
    // With false as the second argument the tooltip is taken away although a text is given.
    button->SetTipText(QStringLiteral("最小化"), false);
    EXPECT_TRUE(button->toolTip().isEmpty());
    button->SetTipText(QString());  // a null text changes nothing
    EXPECT_TRUE(button->toolTip().isEmpty());
    button->SetTipText(QStringLiteral("最小化"), true);
    EXPECT_EQ(button->toolTip(), QStringLiteral("最小化"));

    // A long tip is broken into lines of at most 400 pixels.
    Show();
    const QString words = QStringLiteral("将所选影片中的全部声音转换为 Mp3 文件 ").repeated(6);
    button->SetTipText(words);
    const QPoint at(10, 10);
    // Asks for the tip directly, without waiting for the mouse to rest on the button.
    QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
    QApplication::sendEvent(button.get(), &help);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
    ASSERT_NE(tip, nullptr);
    // The 30 pixels above 400 leave room for the tip's margins. A height above two lines shows
    // that the text was broken, not cut.
    EXPECT_LE(tip->width(), 430);
    EXPECT_GT(tip->height(), 2 * QFontMetrics(QToolTip::font()).height());
    QToolTip::hideText();
}

TEST_F(SkinButtonTest, LinkAddressKeepsItsFirst259BytesAndOpensOnClick) {
    struct Case {
        QString address;
        std::string stored;
    };
    // Each character takes three bytes in UTF-8. 86 of them make 258 bytes and an 87th would need
    // 261, so the stored text stops one byte short of the limit.
    const QString chinese = QStringLiteral("链").repeated(100);  // 300 bytes
    const Case cases[] = {
        {QString(300, 'a'), std::string(259, 'a')},
        {QString(259, 'b'), std::string(259, 'b')},
        {chinese, chinese.left(86).toStdString()},  // 258 bytes: a character is never cut
        {QString(), std::string()},
    };
    for (const Case& c : cases) {
        button->SetLinkAddress(c.address);
        EXPECT_EQ(button->LinkAddress(), c.stored);
    }

    Show();
    // Has to exist before the click, as it records what the button asks the shell to open.
    ScriptedShell shell;
    button->SetLinkAddress(QStringLiteral("https://sonfex.example.org/帮助"));
    QTest::mouseClick(button.get(), Qt::LeftButton);
    ASSERT_EQ(shell.Requests().size(), 1u);
    EXPECT_EQ(shell.Requests()[0].verb, QStringLiteral("open"));
    EXPECT_EQ(shell.Requests()[0].file, "https://sonfex.example.org/帮助");
    // The window was shown but not necessarily activated, and without activation the button cannot
    // have the focus.
    EXPECT_TRUE(button->hasFocus() || !window.isActiveWindow());

    // A failed launch says nothing; an empty address opens nothing.
    shell.AnswerNext(kShellNoAssociation);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    button->SetLinkAddress(QString());
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(shell.Requests().size(), 2u);

    // A check box toggles instead of opening its address.
    Make(CSkinButton::Style::CheckBox);
    button->SetLinkAddress(QStringLiteral("https://sonfex.example.org/"));
    QTest::mouseClick(button.get(), Qt::LeftButton);
    // Still the two requests from the push button.
    EXPECT_EQ(shell.Requests().size(), 2u);
}

}  // namespace
