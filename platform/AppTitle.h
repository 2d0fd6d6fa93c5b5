#pragma once

// The program's title: the caption of its message boxes.
inline constexpr char kAppTitle[] = "Sonfex";
