#pragma once
// Starting a window program (sonfex, scoopa) as a user's session would:
// with exactly the environment given, stdin and stdout on /dev/null.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A program that was started; stderr goes to errPath.
struct StartedProgram {
    pid_t pid = -1;
    std::string errPath;
};

// Starts program with the arguments and only the environment given
// ("NAME=value"). Every signal has its default action in the program,
// whatever this process ignores, but for the signals named in ignored, which
// it starts with ignored (as nohup starts a program with SIGHUP). stdout goes
// to outPath (empty: /dev/null).
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& environment,
                            const std::string& errPath, const std::vector<std::string>& arguments = {},
                            const std::string& outPath = {}, const std::vector<int>& ignored = {});

// How a program ended.
struct ProgramEnd {
    bool exited = false;  // false: ended by a signal (or still running at the deadline)
    int status = -1;      // exit status, or the signal
    std::string err;      // everything it wrote to stderr
};

// Waits for the program to end by itself (killing it after 60 s, which fails as a crash would).
ProgramEnd WaitForProgram(const StartedProgram& started);

// Catches a program in the middle of writing a file: it watches a folder
// (from construction on, so make it before starting the program) for the
// hidden ".sonfex-*.tmp" files that outputs are written under.
class TemporaryWatch {
public:
    explicit TemporaryWatch(const std::string& folder);
    ~TemporaryWatch();
    TemporaryWatch(const TemporaryWatch&) = delete;
    TemporaryWatch& operator=(const TemporaryWatch&) = delete;

    // Waits for the program to make a temporary file there and stops it
    // (SIGSTOP) while that file still stands, trying again with the next one
    // when the program was quicker. True once it is stopped so; false when
    // it ended or made none for 60 s.
    bool StopWhileWriting(const StartedProgram& started);

private:
    std::string folder_;
    int fd_ = -1;
};

// How a session can leave a window program without a usable display: none
// named, an X server that cannot be there (a socket path in a folder of the
// session's fresh home that no one made: no X server, however busy the
// machine, answers there), a Wayland display without Qt's Wayland plugin.
// Each with the environment entries that say so (no QT_QPA_PLATFORM;
// "@HOME@" stands for the session's home), whether no display is named at
// all, and the reason the line must give, when it must give one ("could not
// connect to display ..." names the display).
struct UnusableDisplay {
    const char* name;
    std::vector<std::string> environment;
    bool noneNamed;
    std::string reason;
};
const std::vector<UnusableDisplay>& UnusableDisplays();

// Starts the program (named name in its messages) without a usable display,
// in a session whose home is home. It must exit with status 1, never by a
// signal (an abort and its core file), after one line on stderr: with no
// display named, "<name>: no display to show the window on (set DISPLAY or
// WAYLAND_DISPLAY)"; with one that does not answer, "<name>: cannot show the
// window: " and the display's reason. Returns what went wrong, empty when
// nothing did.
std::string StartWithoutDisplayProblem(const std::string& program, const std::string& name,
                                       const UnusableDisplay& display, const std::string& home);

// Starts the program (named name in its messages) on the offscreen platform
// where no thread can start (preload, a library such as
// support/NoThreads.c), in a session whose home is home. It must exit with
// status 1, never hang or end by a signal, after the one line "<name>:
// cannot start the threads that paint the window: Resource temporarily
// unavailable". Returns what went wrong, empty when nothing did.
std::string StartWithoutThreadsProblem(const std::string& program, const std::string& name,
                                       const std::string& preload, const std::string& home);

// True once the running program ignores signal, looked at in /proc until it does
// or 60 s have passed. The program is then killed and reaped.
bool IgnoresSignalOnceStarted(const StartedProgram& started, int signal);

}  // namespace testsupport
