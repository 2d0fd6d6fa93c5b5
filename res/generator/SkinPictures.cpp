/*
 * Draws small pictures and two application marks with QPainter calls alone, without image files.
 * PaintPicture clips to the caller's box, maps a 24 x 24 grid onto it and picks the helpers for
 * the requested picture. The helpers share one painter and paint in order, so later shapes cover
 * earlier ones; helpers such as Page and Badge leave their pen and brush set, so whatever follows
 * has to choose its own. PaintMark stays off the grid and works in the caller's coordinates,
 * because its bars are rounded to whole units there. Both paths save the painter first and restore
 * it last.
 */
#include "SkinPictures.h"

#include <cmath>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Colours of the pictures.
const QColor kOutline(0x46, 0x54, 0x6a);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kPaperLine(0xa9, 0xb4, 0xc4);
const QColor kGreen(0x2f, 0xa8, 0x4f);
const QColor kRed(0xd9, 0x45, 0x3b);
const QColor kBlue(0x2f, 0x6f, 0xc0);
const QColor kDarkBlue(0x1d, 0x4f, 0x96);
const QColor kTeal(0x1f, 0x9a, 0x9f);
const QColor kPurple(0x7a, 0x4f, 0xc0);
const QColor kOrange(0xf0, 0x8c, 0x1c);
const QColor kSteel(0x5a, 0x6b, 0x82);

// Qt's default pen has square caps and bevelled joins, so both are set to round here. The width
// counts in the painter's current units: under PaintPicture a width of 1.2 comes out as 0.8 pixels
// in a 16 pixel box.
QPen Pen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Every picture is drawn on a 24 x 24 grid; the caller's box scales it.

void Page(QPainter& p, QPointF at) {
    // The sheet measures 15 x 20 units from its top left corner at, with the top right corner cut
    // off by 5. Placed at (2.5, 1.5) it ends at (17.5, 21.5), so a badge overlaps its lower right
    // part.
    QPainterPath page;
    page.moveTo(at + QPointF(0, 0));
    page.lineTo(at + QPointF(10, 0));
    page.lineTo(at + QPointF(15, 5));
    page.lineTo(at + QPointF(15, 20));
    page.lineTo(at + QPointF(0, 20));
    page.closeSubpath();
    QLinearGradient paper(at, at + QPointF(15, 20));
    paper.setColorAt(0, kPaper);
    paper.setColorAt(1, QColor(0xdc, 0xe6, 0xf3));
    p.setPen(Pen(kOutline, 1.2));
    p.setBrush(paper);
    p.drawPath(page);
    // The fold is left open on purpose of its shape: the stroke gives its two inner sides, while
    // the fill closes it along the diagonal that the page outline has already drawn.
    QPainterPath fold;
    fold.moveTo(at + QPointF(10, 0));
    fold.lineTo(at + QPointF(10, 5));
    fold.lineTo(at + QPointF(15, 5));
    p.setBrush(QColor(0xdd, 0xe3, 0xec));
    p.drawPath(fold);
    p.setPen(Pen(kPaperLine, 1.2));
    p.drawLine(at + QPointF(3, 9), at + QPointF(12, 9));
    p.drawLine(at + QPointF(3, 12.5), at + QPointF(12, 12.5));
    p.drawLine(at + QPointF(3, 16), at + QPointF(9, 16));
}

enum class Mark { Plus, Minus, Cross, Arrow, DoubleArrow };

// A round badge in the lower right corner with a white mark.
void Badge(QPainter& p, const QColor& color, Mark mark) {
    // The white ring parts the badge from the picture beneath, so Badge has to come after that
    // picture. Its outer edge lies at 17.5 + 6.2 + 0.7 = 24.4, and the clip set in PaintPicture
    // trims what passes 24.
    const QPointF c(17.5, 17.5);
    p.setPen(Pen(Qt::white, 1.4));
    // The gradient's centre sits up and to the left of the badge's centre, which puts the
    // highlight there; past radius 8 the plain colour continues.
    QRadialGradient fill(c - QPointF(2, 2), 8);
    fill.setColorAt(0, color.lighter(125));
    fill.setColorAt(1, color);
    p.setBrush(fill);
    p.drawEllipse(c, 6.2, 6.2);
    p.setPen(Pen(Qt::white, 2.0));
    switch (mark) {
    case Mark::Plus:
        p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
        p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
        break;
    case Mark::Minus:
        p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
        break;
    case Mark::Cross:
        p.drawLine(c + QPointF(-2.4, -2.4), c + QPointF(2.4, 2.4));
        p.drawLine(c + QPointF(-2.4, 2.4), c + QPointF(2.4, -2.4));
        break;
    case Mark::Arrow:
        // The shaft ends at 2.5, just short of the tip at 2.8 where the two head strokes meet, so
        // its round cap stays within the point.
        p.drawLine(c + QPointF(-3, 0), c + QPointF(2.5, 0));
        p.drawLine(c + QPointF(0, -2.8), c + QPointF(2.8, 0));
        p.drawLine(c + QPointF(0, 2.8), c + QPointF(2.8, 0));
        break;
    case Mark::DoubleArrow:
        p.drawLine(c + QPointF(-3, -2.6), c + QPointF(-0.4, 0));
        p.drawLine(c + QPointF(-3, 2.6), c + QPointF(-0.4, 0));
        p.drawLine(c + QPointF(0.4, -2.6), c + QPointF(3, 0));
        p.drawLine(c + QPointF(0.4, 2.6), c + QPointF(3, 0));
        break;
    }
}

void Folder(QPainter& p) {
    QPainterPath back;
    back.moveTo(1.5, 4.5);
    back.lineTo(8.5, 4.5);
    back.lineTo(10.5, 6.5);
    back.lineTo(20.5, 6.5);
    back.lineTo(20.5, 19.5);
    back.lineTo(1.5, 19.5);
    back.closeSubpath();
    p.setPen(Pen(QColor(0xa8, 0x78, 0x1c), 1.2));
    p.setBrush(QColor(0xe6, 0xa9, 0x35));
    p.drawPath(back);
    // The front panel shares its bottom edge and its pen with the back. Its top edge is shifted
    // two units to the right, which makes the folder look open.
    QPainterPath front;
    front.moveTo(1.5, 19.5);
    front.lineTo(3.5, 9.5);
    front.lineTo(22.5, 9.5);
    front.lineTo(20.5, 19.5);
    front.closeSubpath();
    QLinearGradient fill(0, 9.5, 0, 19.5);
    fill.setColorAt(0, QColor(0xfb, 0xdc, 0x7a));
    fill.setColorAt(1, QColor(0xf2, 0xbe, 0x4a));
    p.setBrush(fill);
    p.drawPath(front);
}

// An eighth note with its head centred at head.
void Note(QPainter& p, QPointF head, const QColor& color, double scale = 1.0) {
    p.save();
    // With the origin moved to the head, the coordinates below are relative to it, and scale
    // enlarges the strokes along with the shapes.
    p.translate(head);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The inner save confines the tilt to the head; the stem and the flag are drawn unrotated.
    p.save();
    p.rotate(-25);
    p.drawEllipse(QPointF(0, 0), 3.4, 2.5);
    p.restore();
    p.setPen(Pen(color, 1.6));
    p.drawLine(QPointF(2.8, -1.0), QPointF(2.8, -13.0));
    QPainterPath flag;
    flag.moveTo(2.8, -13.0);
    flag.cubicTo(3.5, -10.0, 8.0, -9.5, 6.5, -5.0);
    // Without this the flag would be filled between its curve and the straight line joining its
    // ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(flag);
    p.restore();
}

// Two beamed notes.
void Notes(QPainter& p, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QPointF head : {QPointF(5.5, 18.0), QPointF(14.5, 16.0)}) {
        p.save();
        p.translate(head);
        p.rotate(-25);
        p.drawEllipse(QPointF(0, 0), 3.2, 2.4);
        p.restore();
    }
    p.setPen(Pen(color, 1.6));
    // Each stem stands 2.7 units right of its head's centre, and both are 11.5 long. The tops
    // therefore differ by 2 units just as the heads do, and the beam runs parallel to the line
    // between the heads.
    p.drawLine(QPointF(8.2, 17.0), QPointF(8.2, 5.5));
    p.drawLine(QPointF(17.2, 15.0), QPointF(17.2, 3.5));
    p.setPen(Pen(color, 2.6));
    p.drawLine(QPointF(8.2, 5.5), QPointF(17.2, 3.5));
}

void Gear(QPainter& p) {
    QPainterPath gear;
    const QPointF c(12, 12);
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        // There are 32 points, 11.25 degrees apart, four to a tooth: two on the outer radius, then
        // two on the inner. The half step back puts points 0 and 1 at -5.625 and +5.625 degrees,
        // so the first tooth is centred on the horizontal axis.
        const double angle = (i - 0.5) * M_PI * 2 / (teeth * 4);
        const double radius = (i % 4 == 0 || i % 4 == 1) ? 10.5 : 7.8;
        const QPointF point = c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 3.4, 3.4);
    QLinearGradient fill(0, 2, 0, 22);
    fill.setColorAt(0, kSteel.lighter(150));
    fill.setColorAt(1, kSteel);
    p.setPen(Pen(kSteel.darker(140), 1.1));
    p.setBrush(fill);
    // Subtracting the hole leaves the background visible through it and gives its rim the same
    // outline as the teeth.
    p.drawPath(gear.subtracted(hole));
}

void RoundSign(QPainter& p, const QColor& color, const QString& sign, bool italicSerif) {
    QRadialGradient fill(QPointF(9, 8), 14);
    fill.setColorAt(0, color.lighter(135));
    fill.setColorAt(1, color);
    p.setPen(Pen(color.darker(130), 1.1));
    p.setBrush(fill);
    p.drawEllipse(QPointF(12, 12), 10.3, 10.3);
    // The flag italicSerif selects the font family and nothing else; weight and size are the same
    // for both signs.
    QFont font(QStringLiteral("DejaVu Serif"));
    if (!italicSerif) font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The size is in grid units, because the painter's scale applies to text too: 15 becomes 30
    // pixels in a 48 pixel box.
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0.5, 24, 24), Qt::AlignCenter, sign);
}

void Merge(QPainter& p) {
    // Two tracks that run into one.
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(kBlue, 2.6));
    QPainterPath upper;
    upper.moveTo(2.5, 5.5);
    // The last control point is level with the end point, so each curve arrives horizontally and
    // runs smoothly into the straight stroke that starts at (14.5, 12).
    upper.cubicTo(8.5, 5.5, 9.5, 12, 14.5, 12);
    p.drawPath(upper);
    p.setPen(Pen(kOrange, 2.6));
    QPainterPath lower;
    lower.moveTo(2.5, 18.5);
    lower.cubicTo(8.5, 18.5, 9.5, 12, 14.5, 12);
    p.drawPath(lower);
    p.setPen(Pen(kPurple, 2.6));
    // The line stops at 20, inside the arrow head that spans 17 to 22.5, so its round cap doesn't
    // blunt the tip.
    p.drawLine(QPointF(14.5, 12), QPointF(20.0, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(kPurple);
    QPainterPath head;
    head.moveTo(22.5, 12);
    head.lineTo(17.0, 7.0);
    head.lineTo(17.0, 17.0);
    head.closeSubpath();
    p.drawPath(head);
}

void Trash(QPainter& p) {
    QLinearGradient fill(5, 0, 19, 0);
    fill.setColorAt(0, QColor(0xb9, 0xc4, 0xd3));
    fill.setColorAt(1, QColor(0x85, 0x94, 0xa9));
    QPainterPath body;
    body.moveTo(5.5, 7.5);
    body.lineTo(18.5, 7.5);
    body.lineTo(17.3, 21.5);
    body.lineTo(6.7, 21.5);
    body.closeSubpath();
    p.setPen(Pen(kOutline, 1.2));
    p.setBrush(fill);
    p.drawPath(body);
    p.setPen(Pen(kOutline, 1.0));
    for (const double x : {9.5, 12.0, 14.5}) p.drawLine(QPointF(x, 10.0), QPointF(x, 19.0));
    p.setPen(Pen(kOutline, 1.2));
    p.setBrush(QColor(0xd5, 0xdc, 0xe6));
    // The lid's lower edge lies on the body's top edge at 7.5, and the handle stands on the lid at
    // 4.5. Both come after the body so that they cover its upper outline.
    p.drawRoundedRect(QRectF(3.5, 4.5, 17, 3), 1, 1);
    p.drawRoundedRect(QRectF(9.5, 2.5, 5, 2), 0.8, 0.8);
}

void Floppy(QPainter& p) {
    QPainterPath disk;
    disk.moveTo(3.5, 3.5);
    disk.lineTo(17.5, 3.5);
    disk.lineTo(20.5, 6.5);
    disk.lineTo(20.5, 20.5);
    disk.lineTo(3.5, 20.5);
    disk.closeSubpath();
    QLinearGradient fill(0, 3, 0, 21);
    fill.setColorAt(0, kBlue.lighter(125));
    fill.setColorAt(1, kDarkBlue);
    p.setPen(Pen(kDarkBlue.darker(130), 1.1));
    p.setBrush(fill);
    p.drawPath(disk);
    // The shutter, its slot and the label are plain fills without outlines; the label's lines need
    // a pen again afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe4, 0xe9, 0xf0));
    p.drawRect(QRectF(7, 3.9, 9, 6));
    p.setBrush(kDarkBlue);
    p.drawRect(QRectF(12.5, 4.8, 2, 4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 13, 12, 7), 1, 1);
    p.setPen(Pen(kPaperLine, 1.0));
    p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
    p.drawLine(QPointF(8, 18), QPointF(14, 18));
}

}  // namespace

void PaintPicture(QPainter& painter, Picture picture, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The clip is set before the transform because box is in the caller's coordinates. It replaces
    // a clip the caller had set, until the final restore brings that back.
    painter.setClipRect(box);
    painter.translate(box.topLeft());
    // Each axis is scaled by itself, so a box that isn't square would stretch the picture. A 16
    // pixel box gives a factor of 2/3, a 24 pixel box leaves the grid at 1.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    switch (picture) {
    case Picture::AddFiles:
        Page(painter, {2.5, 1.5});
        Badge(painter, kGreen, Mark::Plus);
        break;
    case Picture::AddFolder:
        Folder(painter);
        Badge(painter, kGreen, Mark::Plus);
        break;
    case Picture::Remove:
        Page(painter, {2.5, 1.5});
        Badge(painter, kRed, Mark::Minus);
        break;
    case Picture::RemoveAll:
        // The rear page goes first, so that the front one covers most of it.
        Page(painter, {5.5, 0.5});
        Page(painter, {1.5, 3.5});
        Badge(painter, kRed, Mark::Cross);
        break;
    case Picture::Convert:
        Note(painter, {6.5, 17.5}, kBlue);
        Badge(painter, kGreen, Mark::Arrow);
        break;
    case Picture::ConvertAll:
        // The notes are shrunk to leave room for the badge, and the inner restore brings the badge
        // back to full size. The shift is applied after the shrinking: the stem top at (17.2, 3.5)
        // lands at about (13.1, 2.0).
        painter.save();
        painter.translate(-1.5, -1);
        painter.scale(0.85, 0.85);
        Notes(painter, kBlue);
        painter.restore();
        Badge(painter, kGreen, Mark::DoubleArrow);
        break;
    case Picture::Options: Gear(painter); break;
    case Picture::MergeMp3: Merge(painter); break;
    case Picture::About: RoundSign(painter, kBlue, QStringLiteral("i"), true); break;
    case Picture::Help: RoundSign(painter, kTeal, QStringLiteral("?"), false); break;
    case Picture::Delete: Trash(painter); break;
    case Picture::SaveAs: Floppy(painter); break;
    }
    painter.restore();
}

namespace {

// A rounded tile in a gradient of top to bottom with white sound bars.
void PaintMark(QPainter& painter, const QRectF& box, const QColor& top, const QColor& bottom, const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The width alone sets the sizes, so the box has to be square for the bars to be centred
    // vertically.
    const double s = box.width();
    const double radius = s * 0.22;
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(QPen(border, s >= 32 ? 1.0 : 0.8));
    painter.setBrush(fill);
    // The half unit inset puts a border of width 1 on whole pixels when the box itself starts on
    // one and the painter isn't scaled.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // Sound bars on whole pixels, so that the small sizes stay sharp.
    const int count = s <= 16 ? 4 : 5;
    // At 16 the bars take 4 * 2 + 3 * 1 = 11 units; at 32 they are 3 wide with gaps of 2, which
    // makes 5 * 3 + 4 * 2 = 23.
    const int barWidth = s <= 16 ? 2 : static_cast<int>(std::lround(s * 0.1));
    const int gap = s <= 16 ? 1 : std::max(1, static_cast<int>(std::lround(s * 0.07)));
    // The number of entries in each table has to match count for its size range, since the loop
    // indexes them by bar.
    const double heights16[] = {0.38, 0.7, 0.5, 0.3};
    const double heights[] = {0.32, 0.58, 0.78, 0.52, 0.28};
    const int total = count * barWidth + (count - 1) * gap;
    // Integer division keeps the start whole and leaves an odd remainder on the right: at 16 there
    // are 2 units free before the bars and 3 after.
    const int left = static_cast<int>(box.left()) + (static_cast<int>(s) - total) / 2;
    const double middle = box.top() + s / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int i = 0; i < count; ++i) {
        // Height and top are rounded separately. At 16 the second bar is 11.2, rounded to 11, and
        // its top 8 - 5.5 = 2.5 becomes 3, so it covers 3 to 14.
        const double h = std::round(s * (s <= 16 ? heights16[i] : heights[i]));
        const QRectF bar(left + i * (barWidth + gap), std::round(middle - h / 2), barWidth, h);
        painter.drawRoundedRect(bar, barWidth / 2.0, barWidth / 2.0);
    }
    painter.restore();
}

}  // namespace

void PaintAppMark(QPainter& painter, const QRectF& box) {
    PaintMark(painter, box, QColor(0x4f, 0x97, 0xea), QColor(0x1b, 0x4a, 0x8f), QColor(0x13, 0x36, 0x6b));
}

void PaintToolMark(QPainter& painter, const QRectF& box) {
    PaintMark(painter, box, QColor(0x5c, 0xbf, 0x72), QColor(0x1d, 0x74, 0x38), QColor(0x14, 0x52, 0x28));
}
