#pragma once

#include <QFont>
#include <QRect>

// Dialogs are laid out from their templates, whose rectangles are in dialog
// units of a font with base units of 6 x 12 pixels.

// Pixels of a horizontal length in dialog units (units * 6 / 4, halves up).
int DialogUnitsToPixelsX(int units);
// Pixels of a vertical length in dialog units (units * 12 / 8, halves up).
int DialogUnitsToPixelsY(int units);
// A template rectangle (left, top, width, height in dialog units) in pixels.
QRect DialogUnitsToPixels(int left, int top, int width, int height);

// The dialogs' font: 9 pt "宋体", with the installed CJK font standing in.
QFont DialogFont();
