#pragma once

// Whether a file already standing at a name holds exactly the bytes of a
// file just written: a run that resumes takes such a file as its own instead
// of writing a copy beside it.

#include <string>

#include "files/PosixFiles.h"

// True when theirs is a regular file (no link is followed) holding exactly
// the bytes of the regular file ours, and stood so while it was read. The
// sizes are compared first, so a file of another size costs no read at all.
// theirState (when given) receives how theirs stood when it was compared.
bool HoldSameBytes(const std::string& ours, const std::string& theirs, FileState* theirState = nullptr);
