#pragma once

// Joining MP3 files end to end into one file. The join is a plain byte copy
// of whole files: no frame, tag or header is read or rewritten.

#include <cstddef>
#include <string>
#include <vector>

#include "files/Reason.h"

// Size of the one buffer every file is copied through.
inline constexpr size_t kMergeChunkSize = 524288;

struct Mp3JoinResult {
    bool ok = false;          // the output holds every file that could be opened, whole
    int joined = 0;           // input files copied into the output
    int error = 0;            // errno of the failure; 0 on success
    std::string failedInput;  // the input that failed the join; empty when the output failed
    Reason inputReason;       // why failedInput failed (CannotOpen, NotRegularFile, CannotRead)
    std::vector<std::string> skipped;  // inputs that could not be opened, in the order given
};

struct Mp3JoinOptions {
    // An input that cannot be opened fails the join (failedInput and
    // inputReason say which and why) instead of being skipped.
    bool failOnUnopenedInput = false;
    // Whatever file stands at outputPath is replaced. Without it nothing that
    // stands there is ever replaced, also what appears during the join: the
    // join then fails with EEXIST.
    bool replaceOutput = true;
};

// Writes the concatenation of the input files, in the order given, to
// outputPath. An input that cannot be opened (missing, unreadable, not a
// regular file) is skipped, unless options say it fails the join. The output
// is written under a temporary name in its folder and renamed over outputPath
// only once complete: on failure (a read error in an input, a write error, no
// room) nothing is left behind and a file already at outputPath is untouched. The new file takes the
// permissions of the file it replaces.
Mp3JoinResult JoinMp3Files(const std::vector<std::string>& inputs, const std::string& outputPath,
                           const Mp3JoinOptions& options = {});
