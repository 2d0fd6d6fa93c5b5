#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

class QPainter;

// Draws image with its top-left corner at `at`, pixel for pixel (no
// scaling), over the part of region it covers, one rectangle of the region
// at a time. Under a clip of a single rectangle Qt copies the pixels itself;
// a paint event's region of several rectangles, as a clip, would have it
// hand the copy to its thread pool in slices (see PaintThreads.h). image is
// best RGB32 or premultiplied ARGB32, the formats it copies without
// converting them.
void DrawImageUnscaled(QPainter& painter, const QRegion& region, const QPoint& at, const QImage& image);
