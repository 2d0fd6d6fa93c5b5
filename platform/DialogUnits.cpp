/*
 * Converts dialog units to whole pixels and supplies the font of the dialogs.
 */
#include "platform/DialogUnits.h"

#include <QStringList>

// Adding half the divisor rounds halves up: 7 units are 10.5 pixels, and 44 / 4 gives 11.
int DialogUnitsToPixelsX(int units) { return (units * 6 + 2) / 4; }

int DialogUnitsToPixelsY(int units) { return (units * 12 + 4) / 8; }

QRect DialogUnitsToPixels(int left, int top, int width, int height) {
    return QRect(DialogUnitsToPixelsX(left), DialogUnitsToPixelsY(top), DialogUnitsToPixelsX(width),
                 DialogUnitsToPixelsY(height));
}

QFont DialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(9);
    return font;
}
