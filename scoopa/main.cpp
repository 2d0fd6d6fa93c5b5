#include <QApplication>

#include "scoopa/QtScoopaPrompts.h"
#include "scoopa/TMain.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scoopa"));
    QtScoopaPrompts prompts;
    TMain Main(prompts);
    Main.show();
    return application.exec();
}
