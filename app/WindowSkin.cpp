#include "app/WindowSkin.h"

#include <algorithm>
#include <cstring>

namespace windowskin {

namespace {

// Of the rows a taller window adds, the SWF list takes this share, the MP3
// list (where the sounds are listened to) the rest.
constexpr int kSwfSharePercent = 40;

int MapX(int x, const Growth& growth) { return x <= kRepeatedColumn ? x : x + growth.columns; }

int MapY(int y, const Growth& growth) {
    if (y <= kSwfRepeatedRow) return y;
    if (y <= kMp3RepeatedRow) return y + growth.swfRows;
    return y + growth.swfRows + growth.mp3Rows;
}

// The row of the original that row y of the composed image shows.
int SourceRow(int y, const Growth& growth) {
    if (y <= kSwfRepeatedRow) return y;
    if (y <= kSwfRepeatedRow + growth.swfRows) return kSwfRepeatedRow;
    y -= growth.swfRows;
    if (y <= kMp3RepeatedRow) return y;
    if (y <= kMp3RepeatedRow + growth.mp3Rows) return kMp3RepeatedRow;
    return y - growth.mp3Rows;
}

}  // namespace

Growth GrowthOf(const QSize& size) {
    Growth growth;
    growth.columns = std::max(0, size.width() - kOriginalSize.width());
    const int rows = std::max(0, size.height() - kOriginalSize.height());
    growth.swfRows = rows * kSwfSharePercent / 100;
    growth.mp3Rows = rows - growth.swfRows;
    return growth;
}

QImage ComposeBackground(const QImage& original, const QSize& size) {
    const QImage source = original.convertToFormat(QImage::Format_RGB32);
    if (source.size() != kOriginalSize || size == kOriginalSize) return source;
    const Growth growth = GrowthOf(size);
    const QSize composed(kOriginalSize.width() + growth.columns, kOriginalSize.height() + growth.swfRows + growth.mp3Rows);
    QImage image(composed, QImage::Format_RGB32);
    if (image.isNull()) return source;
    const int left = kRepeatedColumn + 1;  // columns 0 to the repeated one, as they are
    const int right = kOriginalSize.width() - left;
    for (int y = 0; y < composed.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(SourceRow(y, growth)));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::memcpy(to, from, sizeof(QRgb) * left);
        std::fill(to + left, to + left + growth.columns, from[kRepeatedColumn]);
        std::memcpy(to + left + growth.columns, from + left, sizeof(QRgb) * right);
    }
    return image;
}

QRect PlaceAt(const QRect& original, const QSize& size) {
    if (original.right() < kButtonColumnEnd) return original;
    const Growth growth = GrowthOf(size);
    // A pixel keeps its place against the background's pixels: a control
    // spanning the repeated column or a repeated row grows by what is added there.
    const int left = MapX(original.left(), growth), right = MapX(original.right(), growth);
    const int top = MapY(original.top(), growth), bottom = MapY(original.bottom(), growth);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace windowskin
