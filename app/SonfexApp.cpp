#include "app/SonfexApp.h"

#include <QTimer>

#include "app/SonfexDlg.h"
#include "files/EndingSignals.h"
#include "platform/Language.h"
#include "platform/PaintThreads.h"

CSonfexApp::CSonfexApp(int& argc, char** argv) : QApplication(argc, argv) {
    // A write past a file-size limit fails and is reported like a full disk;
    // the end of the session, kill or Ctrl-C leave no unfinished file.
    HandleEndingSignals();
    // Chinese, the buttons of message boxes and file dialogs too, unless the
    // desktop speaks another language: then English.
    InstallUiLanguage(SystemUiLanguage(), QStringLiteral("sonfex"));
    // Painting must never wait for a thread the system may refuse later.
    if (!KeepPaintThreads(&m_paintThreadsError) && m_paintThreadsError.isEmpty())
        m_paintThreadsError = QStringLiteral("no thread could start");
}

bool CSonfexApp::InitInstance(const QStringList& movies) {
    CSonfexDlg dialog;
    if (!movies.isEmpty()) QTimer::singleShot(0, &dialog, [&dialog, movies] { dialog.OpenFromCommandLine(movies); });
    dialog.exec();
    return false;
}
