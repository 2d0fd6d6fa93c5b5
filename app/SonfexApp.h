#pragma once

#include <QApplication>

// The application: it runs the main window and ends when that window ends.
class CSonfexApp : public QApplication {
public:
    CSonfexApp(int& argc, char** argv);

    // Runs the main window modally. Always false: the program ends with it.
    bool InitInstance();
};
