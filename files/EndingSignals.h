#pragma once

// How a program that writes files all or nothing (under a hidden temporary
// name until they are whole) meets the signals that end it, so that no
// partial file is ever left under a real name and no temporary file stays:
//   - SIGINT, SIGTERM and SIGHUP (Ctrl-C, kill, the end of a session) remove
//     the temporary files and then end the program by that signal (status
//     130, 143, 129 in a shell); files already whole stay. A signal the
//     program was started with ignored (nohup) stays ignored;
//   - a write past a file-size limit (RLIMIT_FSIZE) fails with EFBIG, which
//     is reported like a full disk, instead of ending the program (SIGXFSZ).
// After SIGKILL only hidden ".sonfex-*.tmp" files can remain.

// Call early in main. The ending signals are then noted by a handler and
// acted on by a thread of their own, which may take the lock of the
// temporary files whatever the other threads are doing. Should that thread
// not start, the signals keep their default action.
void HandleEndingSignals();

// Removes the temporary files and ends the program by the signal number.
[[noreturn]] void EndBySignal(int number);
