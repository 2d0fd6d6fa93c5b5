#pragma once

#include <QString>

// Qt's painting hands a wide fill or image draw (a scroll bar's gradient, an
// image under a clip of several rectangles) to its global thread pool in
// slices and waits for them. A pool thread that cannot start when it is
// asked for (memory taken by a batch, a limit on the address space) leaves
// its slice undone and the window waiting forever.
//
// KeepPaintThreads, called once the application object exists and before any
// window paints, starts the few threads of that pool at once, with small
// stacks, and keeps them for the whole run: painting never asks the system
// for a thread again. True when at least one of them runs (painting works,
// if more slowly with fewer); false with the system's reason when none
// could start, and the program cannot paint its windows safely.
bool KeepPaintThreads(QString* reason = nullptr);

// The number of threads KeepPaintThreads gives the pool.
int PaintThreadCount();
