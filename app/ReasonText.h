#pragma once

// The window's words for a reason (files/Reason.h), in the language it
// speaks: the Chinese of its sources, or the English of its translation.
// The system's error text is a detail of these words, in the same language.

#include <vector>

#include <QString>

#include "files/Reason.h"

QString ReasonText(const Reason& reason);

// Several reasons (a movie's failures), one a line.
QString ReasonsText(const std::vector<Reason>& reasons);

// The system's text for an errno: words of our own for the common ones (as
// glibc's Chinese catalogue words them), the system's own for the rest.
QString SystemErrorText(int error);
