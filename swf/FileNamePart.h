#pragma once

// The part of a sound file's name that the sound's export name gives
// (STEM_017_eatingGhost.mp3): made so that every file system takes it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The most bytes a name part takes, so that with the movie's name, the
// number and the extension a file name stays under the 255 bytes file
// systems allow.
inline constexpr size_t kMaxNamePartBytes = 100;

// The export name (a linkage name, or a class name such as
// "com.google.pacman.SoundPlayer_eatingGhostClass") made into a name part:
// - as text: a movie of version 6 or later stores UTF-8, an older one the
//   code page of the system it was made on, taken as GBK (CP936, the code
//   page of the original design) through iconv; bytes that do not decode
//   become U+FFFD;
// - its last part after the last '.' that is not empty, so it holds no dot;
// - '/', '\', ':', '*', '?', '"', '<', '>', '|' and control characters (C0,
//   DEL and C1) become '_';
// - cut to kMaxNamePartBytes at a character boundary.
// Empty when nothing is left.
std::string FileNamePartOf(std::string_view exportName, uint8_t swfVersion);

// text (UTF-8) cut to at most bytes bytes without splitting a character.
std::string CutAtCharacter(std::string text, size_t bytes);
