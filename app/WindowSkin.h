#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// The main window's look at any size from its original 627 x 525 up. The
// background image (bitmap 161, made for the original size) is laid out in
// pieces, never stretched: everything left of one column of the title band
// and the list panel stays as it is, everything right of it moves right,
// and that column, plain in every row, is repeated to fill the width; two
// rows, one across the SWF list and one across the MP3 list (plain in every
// column), are repeated in the same way to fill the height, most of it for
// the MP3 list. The button column, the title band's words and the frame's
// corners keep their pixels.
namespace windowskin {

inline constexpr QSize kOriginalSize(627, 525);
// The column and the rows that are repeated (plain: the same colour in
// every row, or in every column).
inline constexpr int kRepeatedColumn = 566;
inline constexpr int kSwfRepeatedRow = 160;
inline constexpr int kMp3RepeatedRow = 400;
// The buttons stand left of this: their column keeps its place at any size.
inline constexpr int kButtonColumnEnd = 130;

// What a size adds to the original: columns, rows across the SWF list, rows
// across the MP3 list. Sizes below the original add nothing.
struct Growth {
    int columns = 0;
    int swfRows = 0;
    int mp3Rows = 0;
};
Growth GrowthOf(const QSize& size);

// The background at size, made from the original's pixels.
QImage ComposeBackground(const QImage& original, const QSize& size);

// Where a control of the original layout (its rectangle at 627 x 525) stands
// at size: the button column keeps its place; any other control keeps its
// place against the pixels of the background around it, and so grows with
// the repeated column and rows it spans.
QRect PlaceAt(const QRect& original, const QSize& size);

}  // namespace windowskin
