#pragma once

// Joining MP3 files end to end into one file. Only MP3 files are joined: each
// input must begin, after any ID3v2 tag, with MPEG audio frames. The frames
// are copied byte for byte; the tags between them are left out, so that the
// result is one MP3 file with the first input's leading tag and the last
// input's trailing tags.

#include <cstddef>
#include <string>
#include <vector>

#include "files/Reason.h"

// Size of the one buffer every file is copied through.
inline constexpr size_t kMergeChunkSize = 524288;

struct Mp3JoinResult {
    bool ok = false;          // the output holds every file that could be opened, whole
    int joined = 0;           // input files copied into the output
    int error = 0;            // errno of the failure; 0 on success and for a refused input
    std::string failedInput;  // the input that failed the join; empty when the output failed
    Reason inputReason;       // why failedInput failed (CannotOpen, NotRegularFile, CannotRead;
                              // EmptyNotMp3, NoMpegFrames, NoMpegFramesAfterTag for a file read
                              // that is no MP3 file)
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

// Writes the MPEG audio of the input files, in the order given, to
// outputPath: of each input what lies between its ID3v2 tags at the start
// (kept for the first file joined) and its ID3v1, APE, Lyrics3v2 or appended
// ID3v2 tags at the end (kept for the last file joined). An input that is no
// MP3 file fails the join (failedInput, refusal). An input that cannot be
// opened (missing, unreadable, not a regular file) is skipped, unless options
// say it fails the join. The output is written under a temporary name in its
// folder and renamed over outputPath only once complete: on failure (a
// refused input, a read error, a write error, no room) nothing is left
// behind and a file already at outputPath is untouched. The new file takes
// the permissions of the file it replaces.
Mp3JoinResult JoinMp3Files(const std::vector<std::string>& inputs, const std::string& outputPath,
                           const Mp3JoinOptions& options = {});
