#pragma once

// How sonfex-cli ends when it is interrupted, so that no partial file is ever
// left under a real name (every output is written under a hidden temporary
// name until it is whole):
//   - SIGINT, SIGTERM and SIGHUP remove the temporary files and then end the
//     program by that signal (status 130, 143, 129 in a shell), and a
//     file-size limit (RLIMIT_FSIZE) makes a write fail with EFBIG, which is
//     reported like a full disk (files/EndingSignals.h, as in the windows);
//   - a reader that goes away (a closed pipe on stdout) ends the run at the
//     next results written: the temporary files are removed and the program
//     ends by SIGPIPE (status 141), without a message.
// After SIGKILL only hidden ".sonfex-*.tmp" files can remain.

namespace cli {

// Call first thing in main.
void HandleInterruptions();

// Writes the results waiting for stdout; ends the run as above when the
// reader has gone.
void FlushResults();

}  // namespace cli
