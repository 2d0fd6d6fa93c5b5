#pragma once

// sonfex-cli merge: MP3 files joined end to end into a new file.

#include <string>
#include <vector>

namespace cli {

// Joins inputs, in the order given, into output: all or nothing, into a new
// file only (nothing that stands at output is ever replaced, nor an input
// overwritten), and only when every input can be read whole. Prints the
// joined inputs on stdout, one a line; a failure gets its line on stderr.
// Returns the exit status: 0, or 1 when nothing was written.
int MergeMp3(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace cli
