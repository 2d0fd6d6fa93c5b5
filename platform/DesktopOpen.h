#pragma once

#include <string>

#include <QString>

class QWidget;

// Opens a file, folder or address with the desktop's program for it (verb
// "open" or "explore"). When nothing opens it, at once or when the opener
// gives up later, the user is told which file and why, in a warning over
// owner (over no window once owner is gone).
void OpenWithDesktop(QWidget* owner, const QString& verb, const std::string& file);

// That warning's text, for a failure code of the shell (platform/Shell.h)
// and the opener's reason.
QString OpenFailureText(const std::string& file, int code, const QString& reason);
