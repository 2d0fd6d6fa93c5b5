#pragma once

#include <QString>

// The program's title: the caption of its message boxes.
inline constexpr char kAppTitle[] = "Sonfex";

inline QString AppTitle() { return QString::fromUtf8(kAppTitle); }
