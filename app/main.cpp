/*
 * Starts the program: answers a help request, checks for a display, builds the application and
 * hands it the movies named on the command line. The help and display checks come before the
 * application object, so they work without Qt being started.
 */
#include <cstdio>
#include <cstring>

#include "app/SonfexApp.h"
#include "platform/Display.h"

namespace {

const char kUsage[] =
    "usage: sonfex [FILE_OR_FOLDER...]\n"
    "Opens the Sonfex window. Movies (.swf) and folders named here are added to\n"
    "its list at start, as if dropped on it: every movie of a folder's tree.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // What follows "--" is a name, so a file called "--help" can still be opened.
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // Qt ends the process itself when it finds no display, so this must be asked before the
    // application object is built.
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "sonfex: no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n");
        return 1;
    }
    DisplayStartGuard displayGuard("sonfex");
    CSonfexApp app(argc, argv);
    displayGuard.End();
    if (!app.PaintThreadsError().isEmpty()) {
        std::fprintf(stderr, "sonfex: cannot start the threads that paint the window: %s\n",
                     qPrintable(app.PaintThreadsError()));
        return 1;
    }
    // Qt has taken its own options out of the arguments; the rest name movies.
    QStringList movies = QCoreApplication::arguments().mid(1);
    // Only the first "--" is the separator; a later one stays as a name.
    movies.removeOne(QStringLiteral("--"));
    app.InitInstance(movies);
    return 0;
}
