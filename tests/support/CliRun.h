#pragma once

// sonfex-cli run as a program by the tests: arguments straight to it, no
// shell between; its stdout and stderr caught in files.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ExtractFixture.h"
#include "support/ModesBindRoot.h"

namespace extracttest {

inline const char kCli[] = SONFEX_BINARY_DIR "/cli/sonfex-cli";

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string out;
    std::string err;
};

struct CliSetup {
    int errFd = -1;            // stderr onto this descriptor (a terminal) instead of a file
    std::string stdoutPath;    // stdout into this file (say /dev/full) instead of a file of dir
    bool modesBind = false;    // file modes bind the program even when the tests run as root
    std::string cwd;           // the folder it runs in, when not the test's
    rlim_t openFiles = 0;      // descriptors it may have open (RLIMIT_NOFILE), stdin, stdout and stderr among them; 0: as the test may
};

inline CliSetup StderrOn(int fd) {
    CliSetup setup;
    setup.errFd = fd;
    return setup;
}
inline CliSetup StdoutTo(const std::string& path) {
    CliSetup setup;
    setup.stdoutPath = path;
    return setup;
}
inline CliSetup ModesBinding() {
    CliSetup setup;
    setup.modesBind = true;
    return setup;
}
inline CliSetup RunningIn(const std::string& folder) {
    CliSetup setup;
    setup.cwd = folder;
    return setup;
}
inline CliSetup WithOpenFiles(rlim_t count) {
    CliSetup setup;
    setup.openFiles = count;
    return setup;
}

// Runs the program with stdout and stderr into files of dir.
inline CliRun RunCli(const testsupport::TempDir& dir, std::vector<std::string> args, const CliSetup& setup = {}) {
    args.insert(args.begin(), kCli);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string outPath = setup.stdoutPath.empty() ? dir.File("cli.out") : setup.stdoutPath;
    const std::string errPath = dir.File("cli.err");
    CliRun run;
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = setup.errFd >= 0 ? setup.errFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(err, STDERR_FILENO) < 0)
            _exit(126);
        if (setup.modesBind && !testsupport::DropModeOverrides()) _exit(126);
        if (setup.openFiles != 0) {
            // Nothing open but the three it is given.
            if (close_range(STDERR_FILENO + 1, ~0U, 0) != 0) _exit(126);
            rlimit limit{};
            if (getrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
            limit.rlim_cur = setup.openFiles;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        }
        if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(126);
        execv(kCli, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (setup.stdoutPath.empty()) {
        const testsupport::Bytes out = testsupport::ReadFile(outPath);
        run.out.assign(out.begin(), out.end());
        std::remove(outPath.c_str());
    }
    if (setup.errFd < 0) {
        const testsupport::Bytes err = testsupport::ReadFile(errPath);
        run.err.assign(err.begin(), err.end());
    }
    std::remove(errPath.c_str());
    return run;
}

// A movie with a stream (001, 8 frames of 16-bit mono 22050 Hz) and an MP3
// event sound (002, stereo 44100 Hz, 1152 frames).
inline SwfWriter TwoSoundMovie() {
    using namespace testsupport;
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate22k, true, false), 4))
        .Tag(kTagSoundStreamBlock, Pattern(8, 1))
        .Tag(kTagDefineSound, DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, Pattern(9)))
        .Tag(kTagSoundStreamBlock, Pattern(8, 2))
        .End();
    return movie;
}

// The lines of --json output, each parsed; a line that does not parse
// throws, which fails the test.
inline std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(nlohmann::json::parse(text.substr(start, end - start)));
    return lines;
}

// The names in folder, sorted; none when it does not exist.
inline std::vector<std::string> ListOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

inline size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace extracttest
