#include "app/SonfexApp.h"

#include <QLibraryInfo>
#include <QTimer>

#include "app/SonfexDlg.h"

CSonfexApp::CSonfexApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The program speaks Chinese whatever the desktop's language: the buttons
    // of message boxes and file dialogs too.
    if (m_qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
}

bool CSonfexApp::InitInstance(const QStringList& movies) {
    CSonfexDlg dialog;
    if (!movies.isEmpty()) QTimer::singleShot(0, &dialog, [&dialog, movies] { dialog.OpenFromCommandLine(movies); });
    dialog.exec();
    return false;
}
