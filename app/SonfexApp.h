#pragma once

#include <QApplication>
#include <QStringList>

// The application: it runs the main window and ends when that window ends.
// Made, it speaks the desktop's language, and SIGINT, SIGTERM and SIGHUP
// remove the unfinished files before they end it (files/EndingSignals.h).
class CSonfexApp : public QApplication {
public:
    CSonfexApp(int& argc, char** argv);

    // Empty once the threads that paint the windows run (PaintThreads.h);
    // otherwise why they could not start, and no window may be shown.
    const QString& PaintThreadsError() const { return m_paintThreadsError; }

    // Runs the main window modally; the movies and folders named on the
    // command line are added as soon as it shows. Always false: the program
    // ends with the window.
    bool InitInstance(const QStringList& movies = {});

private:
    QString m_paintThreadsError;
};
