#include "app/SonfexApp.h"

#include "app/SonfexDlg.h"

CSonfexApp::CSonfexApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool CSonfexApp::InitInstance() {
    CSonfexDlg dialog;
    dialog.exec();
    return false;
}
