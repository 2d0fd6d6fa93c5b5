#include "app/SonfexApp.h"

#include <QTimer>

#include "app/SonfexDlg.h"
#include "platform/Language.h"

CSonfexApp::CSonfexApp(int& argc, char** argv) : QApplication(argc, argv) {
    // Chinese, the buttons of message boxes and file dialogs too, unless the
    // desktop speaks another language: then English.
    InstallUiLanguage(SystemUiLanguage(), QStringLiteral("sonfex"));
}

bool CSonfexApp::InitInstance(const QStringList& movies) {
    CSonfexDlg dialog;
    if (!movies.isEmpty()) QTimer::singleShot(0, &dialog, [&dialog, movies] { dialog.OpenFromCommandLine(movies); });
    dialog.exec();
    return false;
}
