#pragma once

#include <QRectF>

class QPainter;

// The little pictures of the skin: drawn as vectors into any square box, so
// that a button face (24 pixels) and a menu entry (16 pixels) share them.
enum class Picture {
    AddFiles,
    AddFolder,
    Remove,
    RemoveAll,
    Convert,
    ConvertAll,
    Options,
    MergeMp3,
    About,
    Help,
    Delete,
    SaveAs,
};

// Draws the picture into the square box (antialiased, nothing outside it).
void PaintPicture(QPainter& painter, Picture picture, const QRectF& box);

// The application's mark: a rounded blue tile with white sound bars.
void PaintAppMark(QPainter& painter, const QRectF& box);
// scoopa's: the same bars on a green tile.
void PaintToolMark(QPainter& painter, const QRectF& box);
