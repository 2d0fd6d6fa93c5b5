/*
 * Starts a program as a child process with an exact environment and its error output in a file,
 * then checks how it ends or behaves. StartProgram gives the process id, or -1 on failure, and the
 * other functions take it from there: wait for the end, stop the program while it writes a
 * temporary file, or see which signals it ignores. The Problem functions combine start and wait,
 * and return an empty string when all is as expected. Waiting is bounded by a shared deadline, so
 * a program that hangs is killed or reported, not waited for endlessly.
 */
#include "support/WindowProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/Bytes.h"

namespace testsupport {

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

// Reaps the program within the deadline; kills it past that.
int Reap(pid_t pid) {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            // SIGKILL can't be caught, so this wait without WNOHANG ends; the status then shows a
            // death by signal, which callers report as such.
            waitpid(pid, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// The mask of ignored signals in /proc/<pid>/status; 0 when it cannot be read.
unsigned long long IgnoredSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The mask is hexadecimal, with signal n at bit n - 1; stoull skips the tab after the
        // colon.
        if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

}  // namespace

StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& environment,
                            const std::string& errPath, const std::vector<std::string>& arguments,
                            const std::string& outPath, const std::vector<int>& ignored) {
    StartedProgram started;
    started.errPath = errPath;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    // Each signal is reset to its default in the child, so that what the test process ignores
    // doesn't leak in; the ones in ignored are taken out of the set below.
    sigfillset(&defaults);
    // A signal ignored here stays ignored in the program it starts.
    std::vector<struct sigaction> before(ignored.size());
    // posix_spawn can reset signals to default but has no way to ignore them, so this process
    // ignores them for a moment and the child inherits that. The old actions are kept in before.
    for (size_t i = 0; i < ignored.size(); ++i) {
        sigdelset(&defaults, ignored[i]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(ignored[i], &ignore, &before[i]);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // argv and envp need writable char pointers, so they point into these copies, which must not
    // change or go away before the spawn.
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program;
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = {path.data()};
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number, not -1, so anything but 0 is a failure; a pid of -1
    // makes the functions that take it return early.
    if (posix_spawn(&started.pid, path.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
        started.pid = -1;
    // Runs whether or not the spawn worked, so the test process gets its own signal handling back.
    for (size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &before[i], nullptr);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

ProgramEnd WaitForProgram(const StartedProgram& started) {
    ProgramEnd end;
    if (started.pid <= 0) return end;
    const int status = Reap(started.pid);
    end.exited = WIFEXITED(status);
    // The status is the exit code when exited is true and the signal number otherwise, so read it
    // together with exited.
    end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    // Read only after the program has ended, when it writes no more to the file.
    const Bytes err = ReadFile(started.errPath);
    end.err.assign(err.begin(), err.end());
    return end;
}

TemporaryWatch::TemporaryWatch(const std::string& folder) : folder_(folder) {
    fd_ = inotify_init1(IN_CLOEXEC);
    // inotify reports only what happens after the watch is added, so create the object before
    // starting the program. If either call fails, fd_ is -1 and StopWhileWriting returns false.
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
        close(fd_);
        fd_ = -1;
    }
}

TemporaryWatch::~TemporaryWatch() {
    if (fd_ >= 0) close(fd_);
}

// Waits for a file with the expected prefix to appear, stops the program and checks that the file
// is still there. On true the program is left stopped, and the caller has to continue or kill it.
bool TemporaryWatch::StopWhileWriting(const StartedProgram& started) {
    if (fd_ < 0 || started.pid <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd_, POLLIN, 0};
        // A timeout or an interrupted poll just goes round again; the check of the time left ends
        // the loop.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t got = read(fd_, events, sizeof events);
        for (ssize_t at = 0; got > 0 && at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Events vary in length because the name follows the fixed part, and the position
            // moves on before any continue, so skipped events can't be read twice.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.rfind(".sonfex-", 0) != 0) continue;
            kill(started.pid, SIGSTOP);
            int status = 0;
            // WUNTRACED makes waitpid return once the program has really stopped. If it ended
            // instead, it has been reaped here and there is nothing left to stop.
            if (waitpid(started.pid, &status, WUNTRACED) != started.pid || !WIFSTOPPED(status)) return false;
            struct stat info {};
            // The file can't vanish through the program now that it is stopped, so finding it
            // means that the program was caught before removing or renaming it.
            if (lstat((folder_ + "/" + name).c_str(), &info) == 0) return true;
            kill(started.pid, SIGCONT);  // it was done with that file: the next one
        }
    }
}

// An X display that is a socket path in a folder of the session's home that
// no one made ("@HOME@" stands for the home folder).
constexpr char kNoXServer[] = "@HOME@/no-x-server/X0";

std::string WithHome(std::string text, const std::string& home) {
    const std::string mark = "@HOME@";
    // The search goes on behind the inserted home, so a home that itself contains the mark isn't
    // expanded again without end.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + home.size()))
        text.replace(at, mark.size(), home);
    return text;
}

const std::vector<UnusableDisplay>& UnusableDisplays() {
    // An empty reason means that only the start of the error line is compared, as for the last
    // entry; the X server entry gives its full text.
    static const std::vector<UnusableDisplay> displays = {
        {"none", {}, true, {}},
        {"an X server that cannot be there", {std::string("DISPLAY=") + kNoXServer}, false,
         std::string("could not connect to display ") + kNoXServer},
        {"Wayland without Qt's plugin", {"WAYLAND_DISPLAY=sonfex-test-none"}, false, {}},
    };
    return displays;
}

std::string StartWithoutDisplayProblem(const std::string& program, const std::string& name,
                                       const UnusableDisplay& display, const std::string& home) {
    // The program gets only these variables and the display's own, so a real display of the test
    // session can't reach it.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home};
    for (const std::string& entry : display.environment) env.push_back(WithHome(entry, home));
    const std::string reason = WithHome(display.reason, home);
    const ProgramEnd end = WaitForProgram(StartProgram(program, env, home + "/err"));
    if (!end.exited) return "ended by signal " + std::to_string(end.status) + ": " + end.err;
    if (end.status != 1) return "exit status " + std::to_string(end.status) + ": " + end.err;
    const std::string expected = display.noneNamed
                                     ? name + ": no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n"
                                     : name + ": cannot show the window: " + reason;
    if (end.err.rfind(expected, 0) != 0) return "not the line expected: " + end.err;
    if (!reason.empty() && end.err != expected + "\n") return "not the reason expected: " + end.err;
    // The first newline must also be the last character, which allows exactly one line.
    if (end.err.find('\n') != end.err.size() - 1) return "not one line: " + end.err;
    return {};
}

std::string StartWithoutThreadsProblem(const std::string& program, const std::string& name,
                                       const std::string& preload, const std::string& home) {
    // The preloaded library is loaded into the started program only. The offscreen platform needs
    // no display, so the start can get as far as the threads.
    const ProgramEnd end = WaitForProgram(StartProgram(program,
                                                       {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_RUNTIME_DIR=" + home,
                                                        "QT_QPA_PLATFORM=offscreen", "LD_PRELOAD=" + preload},
                                                       home + "/err"));
    if (!end.exited) return "ended by signal " + std::to_string(end.status) + ": " + end.err;
    if (end.status != 1) return "exit status " + std::to_string(end.status) + ": " + end.err;
    const std::string expected =
        name + ": cannot start the threads that paint the window: Resource temporarily unavailable\n";
    if (end.err != expected) return "not the line expected: " + end.err;
    return {};
}

bool IgnoresSignalOnceStarted(const StartedProgram& started, int signal) {
    if (started.pid <= 0) return false;
    // Signal 13 is bit 12, so its mask is 0x1000.
    const unsigned long long bit = 1ull << (signal - 1);
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    bool ignored = false;
    // The program may set the signal to ignored some time after its start, so the mask is read
    // again every 10 ms until then or the deadline.
    while (!ignored && std::chrono::steady_clock::now() < until) {
        ignored = (IgnoredSignals(started.pid) & bit) != 0;
        int status = 0;
        if (!ignored && waitpid(started.pid, &status, WNOHANG) == started.pid) return false;  // it ended
        if (!ignored) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The program is killed and reaped here whatever the answer, so the caller must not wait for
    // it again.
    kill(started.pid, SIGKILL);
    int status = 0;
    waitpid(started.pid, &status, 0);
    return ignored;
}

}  // namespace testsupport
