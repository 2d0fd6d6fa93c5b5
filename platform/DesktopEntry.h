#pragma once

#include <optional>
#include <string>
#include <vector>

// Desktop entries (the .desktop files of freedesktop.org) as far as starting
// their program goes.

// The value of the key Exec in the group [Desktop Entry] of the file, with
// the escapes of the entry's string type (\s \n \t \r \\) undone. None when
// the file cannot be read or has no such key.
std::optional<std::string> ReadDesktopEntryExec(const std::string& path);

// Splits an Exec command line into its program and arguments as the desktop
// entry rules say: arguments are separated by blanks; an argument in double
// quotes keeps its blanks, and inside it a backslash takes the next '"', '`',
// '$' or '\' literally. "%%" stands for '%'; an argument that is a field code
// alone (%f, %u, %i, %c, ...) is dropped. None for an unterminated quote.
std::optional<std::vector<std::string>> SplitExecLine(const std::string& line);
