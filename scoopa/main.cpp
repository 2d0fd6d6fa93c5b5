#include <cstdio>

#include <QApplication>

#include "files/EndingSignals.h"
#include "platform/Display.h"
#include "platform/Language.h"
#include "platform/PaintThreads.h"
#include "scoopa/QtScoopaPrompts.h"
#include "scoopa/TMain.h"

int main(int argc, char* argv[]) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "scoopa: no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n");
        return 1;
    }
    // A write past a file-size limit fails and is reported like a full disk;
    // the end of the session, kill or Ctrl-C leave no unfinished file.
    HandleEndingSignals();
    DisplayStartGuard displayGuard("scoopa");
    QApplication application(argc, argv);
    displayGuard.End();
    // Painting must never wait for a thread the system may refuse later.
    if (QString reason; !KeepPaintThreads(&reason)) {
        std::fprintf(stderr, "scoopa: cannot start the threads that paint the window: %s\n", qPrintable(reason));
        return 1;
    }
    QCoreApplication::setApplicationName(QStringLiteral("scoopa"));
    QApplication::setWindowIcon(TMain::Icon());  // the form's and every dialog's
    // Chinese, the buttons of its dialogs too, unless the desktop speaks
    // another language: then English.
    InstallUiLanguage(SystemUiLanguage(), QStringLiteral("scoopa"));
    QtScoopaPrompts prompts;
    TMain Main(prompts);
    Main.show();
    return application.exec();
}
