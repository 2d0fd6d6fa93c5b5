#pragma once

#include <QApplication>
#include <QStringList>

// The application: it runs the main window and ends when that window ends.
// Made, it speaks the desktop's language, and SIGINT, SIGTERM and SIGHUP
// remove the unfinished files before they end it (files/EndingSignals.h).
class CSonfexApp : public QApplication {
public:
    CSonfexApp(int& argc, char** argv);

    // Runs the main window modally; the movies and folders named on the
    // command line are added as soon as it shows. Always false: the program
    // ends with the window.
    bool InitInstance(const QStringList& movies = {});
};
