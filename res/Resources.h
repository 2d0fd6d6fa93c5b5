#pragma once

#include <optional>
#include <vector>

#include <QCursor>
#include <QIcon>
#include <QImage>

// The main program's images, known by their resource ids.
enum ImageResourceId : int {
    IDR_MAINFRAME = 128,  // the application icon, 16, 32 and 48 pixels
    IDR_TOOLBAR = 130,    // strip of 16 x 16 images for the context menus
    IDI_CLOSE = 149,      // 16 x 16, a white cross
    IDB_BACKGROUND = 161, // the main window's background, 627 x 525
    // Button faces, 108 x 32, black around the face.
    IDB_ADD_FILES = 163,
    IDB_ADD_FOLDER = 164,
    IDB_ABOUT = 165,
    IDB_CONVERT = 169,
    IDB_CONVERT_ALL = 170,
    IDB_HELP = 171,
    IDB_REMOVE = 172,
    IDB_REMOVE_ALL = 173,
    IDI_MINIMIZE = 174,  // 16 x 16, a white bar (an icon: ids of icons and bitmaps are apart)
    IDB_OPTIONS = 178,
    IDB_MERGE_MP3 = 179,
};

// A bitmap resource (opaque, 32-bit); a null image when there is none with that id.
// The bitmaps with words in them (the background and the button faces) come in
// Chinese and in English: the English ones when the default locale
// (QLocale(), see QLocale::setDefault) is English, the Chinese ones otherwise.
QImage LoadBitmapResource(int id);

// An icon resource with every size it holds; a null icon when there is none.
QIcon LoadIconResource(int id);

// A cursor resource; none when there is none with that id.
std::optional<QCursor> LoadCursorResource(int id);

// A toolbar resource: its images side by side, 16 x 16 each; null when none.
QImage LoadToolbarResource(int id);

// The command ids of toolbar 130's buttons in order, 0 for a separator
// (which takes no image of the strip).
const std::vector<int>& ToolbarCommands();

// The image of toolbar 130 for the command, as a menu entry shows it; a null
// icon for a command without a toolbar button.
QIcon ToolbarIcon(int commandId);
