#pragma once

// What stands at a name, said in words for a message: so that a refusal
// names the file, folder or link in the way, not just "File exists".

#include <string>

namespace cli {

// "a file", "a folder", "a FIFO", "a symbolic link to T, which does not
// exist", ...; empty when nothing stands at path (or it cannot be looked at).
std::string WhatStandsAt(const std::string& path);

// Why folder cannot be made or used: the first name on its way (folder
// itself included) at which something other than a folder stands, as "it is
// a file" for folder itself or "PARENT is a file" for a name above it; empty
// when there is no such name.
std::string WhatBlocksFolder(const std::string& folder);

}  // namespace cli
