#include <cstdio>

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/Display.h"
#include "scoopa/QtScoopaPrompts.h"
#include "scoopa/TMain.h"

int main(int argc, char* argv[]) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "scoopa: no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n");
        return 1;
    }
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scoopa"));
    // The tool speaks Chinese: the buttons of its dialogs too.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qtTexts);
    QtScoopaPrompts prompts;
    TMain Main(prompts);
    Main.show();
    return application.exec();
}
