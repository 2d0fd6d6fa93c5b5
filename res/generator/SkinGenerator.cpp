// Draws the images of the main program's skin and writes them as PNG files
// into the folder given on the command line (res/images, see
// scripts/make-skin.sh): the window's background, the ten button faces, the
// icons (scoopa's too) and the menu's toolbar strip, each named by its resource id. The
// background and the faces carry words, so they come twice: in Chinese
// (bitmap_163.png) and in English (bitmap_163_en.png).
#include <cmath>
#include <cstdio>

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "SkinPictures.h"
#include "SonfexVersion.h"

namespace {

constexpr int kWindowWidth = 627;
constexpr int kWindowHeight = 525;
constexpr int kFaceWidth = 108;
constexpr int kFaceHeight = 32;
constexpr int kBandHeight = 46;

// Where the main window puts its controls (pixels).
const QRect kLeftPanel(4, 49, 121, 451);
const QRect kRightPanel(133, 49, 491, 474);
const QRect kSwfList(138, 59, 480, 203);
const QRect kMp3List(138, 269, 480, 248);

const QColor kBody(0xe6, 0xea, 0xf0);
const QColor kPanelBorder(0xbf, 0xc8, 0xd5);
const QColor kFrame(0x14, 0x2d, 0x4e);
const QColor kLabel(0x1e, 0x2b, 0x3c);

const char kCjkFamily[] = "WenQuanYi Micro Hei";

// The words drawn into the images, in one language.
struct Language {
    const char* fileSuffix;  // appended to the image's name
    const char* subtitle;    // beside the product name in the title band
    int labelIndex;          // which label of a face
    int labelPixelSize;
    int labelWordSpacing;  // extra pixels for a space between words
};

// Latin letters at the Chinese size fill a face from edge to edge; a pixel
// smaller, with words kept apart, they sit in it as the Chinese labels do.
const Language kLanguages[] = {
    {"", "Flash 声音提取与转换", 0, 13, 0},
    {"_en", "Flash sound extractor", 1, 12, 1},
};

struct Face {
    int bitmapId;
    Picture picture;
    const char* labels[2];  // Chinese, English
    QRect button;           // the button's rectangle on the window
};

const Face kFaces[] = {
    {163, Picture::AddFiles, {"添加文件", "Add Files"}, {9, 54, 110, 35}},
    {164, Picture::AddFolder, {"添加文件夹", "Add Folder"}, {9, 99, 110, 35}},
    {172, Picture::Remove, {"移除", "Remove"}, {9, 144, 110, 35}},
    {173, Picture::RemoveAll, {"移除全部", "Remove All"}, {9, 189, 110, 35}},
    {169, Picture::Convert, {"转换", "Convert"}, {9, 234, 110, 35}},
    {170, Picture::ConvertAll, {"转换全部", "Convert All"}, {9, 279, 110, 35}},
    {179, Picture::MergeMp3, {"合并 Mp3", "Merge MP3"}, {9, 324, 110, 35}},
    {178, Picture::Options, {"选项", "Options"}, {9, 369, 110, 35}},
    {165, Picture::About, {"关于", "About"}, {9, 414, 110, 35}},
    {171, Picture::Help, {"帮助", "Help"}, {9, 459, 110, 35}},
};

// Where a face's label goes: right of its picture, centred, with at least
// this much room on either side, so that no label comes near the face's edge.
const QRect kLabelBox(35, 0, kFaceWidth - 38, kFaceHeight);
constexpr int kLabelMargin = 4;
// A label that would come nearer is drawn up to this many pixels smaller.
constexpr int kLabelShrinkLimit = 2;

// The menu's toolbar strip, image by image (its separator takes no image).
const Picture kToolbar[] = {Picture::Remove,  Picture::AddFiles, Picture::Convert,    Picture::Delete,
                            Picture::SaveAs,  Picture::MergeMp3, Picture::ConvertAll};

QFont CjkFont(int pixelSize, bool bold) {
    QFont font(QString::fromLatin1(kCjkFamily));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void Panel(QPainter& p, const QRect& rect, const QColor& top, const QColor& bottom) {
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(kPanelBorder);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// A sunken line around a list, so that it sits in the panel.
void ListWell(QPainter& p, const QRect& list) {
    const QRect well = list.adjusted(-1, -1, 1, 1);
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(0x9c, 0xa9, 0xbb));
    p.drawLine(well.topLeft(), well.topRight());
    p.drawLine(well.topLeft(), well.bottomLeft());
    p.setPen(QColor(0xfb, 0xfc, 0xfe));
    p.drawLine(well.bottomLeft() + QPoint(1, 0), well.bottomRight());
    p.drawLine(well.topRight() + QPoint(0, 1), well.bottomRight());
}

QFont LabelFont(const Language& language, int pixelSize) {
    QFont font = CjkFont(pixelSize, false);
    font.setWordSpacing(language.labelWordSpacing);
    return font;
}

// The label's font: the language's size, or a pixel or two smaller for a
// label that would otherwise come nearer the face's edge than kLabelMargin.
QFont LabelFontFor(const Language& language, const char* label) {
    const int room = kLabelBox.width() - 2 * kLabelMargin;
    int size = language.labelPixelSize;
    while (size > language.labelPixelSize - kLabelShrinkLimit &&
           QFontMetrics(LabelFont(language, size)).horizontalAdvance(QString::fromUtf8(label)) > room)
        --size;
    return LabelFont(language, size);
}

// The window grows by repeating column 566 and rows 160 and 400 of its
// background (app/WindowSkin.h): nothing but the plain panels and bands may
// be drawn across them.
QImage Background(const Language& language) {
    QImage image(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
    image.fill(kBody);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Title band with a faint sound wave running through it.
    QLinearGradient band(0, 0, 0, kBandHeight);
    band.setColorAt(0, QColor(0x3d, 0x80, 0xd6));
    band.setColorAt(1, QColor(0x1e, 0x52, 0x9b));
    p.fillRect(0, 0, kWindowWidth, kBandHeight, band);
    p.setPen(QColor(0x17, 0x3f, 0x78));
    p.drawLine(0, kBandHeight, kWindowWidth, kBandHeight);
    p.setPen(QColor(0xf8, 0xfa, 0xfd));
    p.drawLine(0, kBandHeight + 1, kWindowWidth, kBandHeight + 1);
    p.setClipRect(0, 0, kWindowWidth, kBandHeight);
    for (int wave = 0; wave < 3; ++wave) {
        QPainterPath path;
        const double amplitude = 9.0 - wave * 2.5;
        const double period = 46.0 + wave * 14.0;
        for (int x = 250; x <= 560; ++x) {
            const double fade = std::sin((x - 250) / 310.0 * M_PI);
            const double y = 23.0 + amplitude * fade * std::sin((x - 250) / period * 2 * M_PI + wave * 0.9);
            if (x == 250)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(QPen(QColor(255, 255, 255, 46 - wave * 10), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.setClipping(false);

    PaintAppMark(p, QRectF(12, 9, 28, 28));
    p.setFont(CjkFont(24, true));
    p.setPen(QColor(0x0f, 0x2c, 0x57, 120));
    p.drawText(QPointF(49, 33), QStringLiteral("Sonfex"));
    p.setPen(Qt::white);
    p.drawText(QPointF(48, 32), QStringLiteral("Sonfex"));
    p.setFont(CjkFont(13, false));
    p.setPen(QColor(0xd2, 0xe3, 0xf8));
    p.drawText(QPointF(146, 31), QString::fromUtf8(language.subtitle));

    // The panels behind the buttons and the lists.
    Panel(p, kLeftPanel, QColor(0xf4, 0xf6, 0xf9), QColor(0xe2, 0xe7, 0xee));
    Panel(p, kRightPanel, QColor(0xf6, 0xf8, 0xfb), QColor(0xec, 0xf0, 0xf5));
    p.setRenderHint(QPainter::Antialiasing, false);
    ListWell(p, kSwfList);
    ListWell(p, kMp3List);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(CjkFont(11, false));
    p.setPen(QColor(0x8a, 0x96, 0xa8));
    p.drawText(QRect(kLeftPanel.left(), kLeftPanel.bottom() + 3, kLeftPanel.width(), 18), Qt::AlignCenter,
               QStringLiteral("Sonfex ") + QLatin1String(kSonfexVersion));

    // A thin dark frame with a light line inside along the band.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x7d, 0xaa, 0xe8));
    p.drawLine(1, 1, kWindowWidth - 2, 1);
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, kWindowWidth - 1, kWindowHeight - 1);
    return image;
}

// A face is drawn over the part of the background it will sit on, so that its
// rounded edge blends into it; everything outside the face becomes the key
// colour black, and no pixel inside may be that black.
QImage ButtonFace(const QImage& background, const Face& face, const Language& language) {
    const QRect place(face.button.topLeft() + QPoint(1, 1), QSize(kFaceWidth, kFaceHeight));
    QImage image = background.copy(place);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, 0.5, kFaceWidth - 1, kFaceHeight - 1), 5, 5);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient fill(0, 0, 0, kFaceHeight);
    fill.setColorAt(0, QColor(0xff, 0xff, 0xff));
    fill.setColorAt(0.5, QColor(0xf3, 0xf6, 0xfa));
    fill.setColorAt(1, QColor(0xdf, 0xe5, 0xee));
    p.setPen(QPen(QColor(0x9e, 0xad, 0xc2), 1.0));
    p.setBrush(fill);
    p.drawPath(shape);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawLine(QPointF(5, 1.5), QPointF(kFaceWidth - 5, 1.5));

    PaintPicture(p, face.picture, QRectF(8, 4, 24, 24));
    p.setFont(LabelFontFor(language, face.labels[language.labelIndex]));
    p.setPen(kLabel);
    p.drawText(kLabelBox, Qt::AlignCenter, QString::fromUtf8(face.labels[language.labelIndex]));
    p.end();

    QImage coverage(kFaceWidth, kFaceHeight, QImage::Format_Alpha8);
    coverage.fill(0);
    QPainter c(&coverage);
    c.setRenderHint(QPainter::Antialiasing);
    c.setPen(Qt::NoPen);
    c.setBrush(Qt::black);
    c.drawPath(shape);
    c.end();
    for (int y = 0; y < kFaceHeight; ++y) {
        const uchar* cover = coverage.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kFaceWidth; ++x) {
            if (cover[x] < 128)
                line[x] = qRgb(0, 0, 0);
            else if ((line[x] & 0xffffff) == 0)
                line[x] = qRgb(1, 1, 1);
        }
    }
    return image;
}

QImage AppIcon(int size, void (*mark)(QPainter&, const QRectF&) = PaintAppMark) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    mark(p, QRectF(0, 0, size, size));
    return image;
}

// The caption buttons' faces: white marks on a clear ground.
QImage CaptionIcon(bool cross) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 2.0);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    if (cross) {
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
    } else {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(4, 10, 8, 2), Qt::white);
    }
    return image;
}

QImage ToolbarStrip() {
    constexpr int count = sizeof kToolbar / sizeof kToolbar[0];
    QImage image(16 * count, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (int i = 0; i < count; ++i) PaintPicture(p, kToolbar[i], QRectF(16 * i, 0, 16, 16));
    return image;
}

bool Save(const QImage& image, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "make_skin: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skin OUTPUT_FOLDER\n");
        return 2;
    }
    if (!QFontDatabase::families().contains(QString::fromLatin1(kCjkFamily))) {
        std::fprintf(stderr, "make_skin: the font \"%s\" is not installed (Debian: fonts-wqy-microhei)\n", kCjkFamily);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists()) {
        std::fprintf(stderr, "make_skin: no folder %s\n", argv[1]);
        return 1;
    }

    // A label wider than its box, with its margins, would touch the face's edge.
    bool fits = true;
    for (const Language& language : kLanguages) {
        for (const Face& face : kFaces) {
            const char* label = face.labels[language.labelIndex];
            const int width = QFontMetrics(LabelFontFor(language, label)).horizontalAdvance(QString::fromUtf8(label));
            if (width > kLabelBox.width() - 2 * kLabelMargin) {
                std::fprintf(stderr, "make_skin: the label \"%s\" is %d pixels wide; a face has room for %d\n", label,
                             width, kLabelBox.width() - 2 * kLabelMargin);
                fits = false;
            }
        }
    }
    if (!fits) return 1;

    bool written = true;
    for (const Language& language : kLanguages) {
        const QString suffix = QString::fromLatin1(language.fileSuffix);
        const QImage background = Background(language);
        written &= Save(background, folder, QStringLiteral("bitmap_161%1.png").arg(suffix));
        for (const Face& face : kFaces)
            written &= Save(ButtonFace(background, face, language), folder,
                            QStringLiteral("bitmap_%1%2.png").arg(face.bitmapId).arg(suffix));
    }
    for (const int size : {16, 32, 48}) {
        written &= Save(AppIcon(size), folder, QStringLiteral("icon_128_%1.png").arg(size));
        written &= Save(AppIcon(size, PaintToolMark), folder, QStringLiteral("icon_scoopa_%1.png").arg(size));
    }
    written &= Save(CaptionIcon(true), folder, QStringLiteral("icon_149.png"));
    written &= Save(CaptionIcon(false), folder, QStringLiteral("icon_174.png"));
    written &= Save(ToolbarStrip(), folder, QStringLiteral("toolbar_130.png"));
    return written ? 0 : 1;
}
