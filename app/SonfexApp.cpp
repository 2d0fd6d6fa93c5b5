#include "app/SonfexApp.h"

#include <QTimer>

#include "app/SonfexDlg.h"

CSonfexApp::CSonfexApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool CSonfexApp::InitInstance(const QStringList& movies) {
    CSonfexDlg dialog;
    if (!movies.isEmpty()) QTimer::singleShot(0, &dialog, [&dialog, movies] { dialog.OpenFromCommandLine(movies); });
    dialog.exec();
    return false;
}
