#include "platform/PaintImages.h"

#include <QPainter>

void DrawImageUnscaled(QPainter& painter, const QRegion& region, const QPoint& at, const QImage& image) {
    const QRect covered(at, image.size());
    painter.save();
    for (const QRect& rect : region) {
        const QRect part = rect & covered;
        if (part.isEmpty()) continue;
        painter.setClipRect(part);
        painter.drawImage(part.topLeft(), image, part.translated(-at));
    }
    painter.restore();
}
