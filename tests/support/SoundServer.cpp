/*
 * Runs a private PulseAudio daemon and a parec recorder as child processes, so that a test can
 * read back the sound a client played. The constructor writes the server's script, spawns the
 * daemon and polls its socket; a failure on the way leaves a message in problem_, which is what
 * Running looks at. Recording is a second child writing raw samples to a file, read only once that
 * child has ended. Both process ids follow one rule: above zero there is a child still to be
 * reaped, otherwise there is none.
 */
#include "support/SoundServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace testsupport {

namespace {

// The limit for the server's start, for the first recorded bytes and for each child's end. The
// loops poll every 5 or 10 ms, so it is only reached when something hangs.
constexpr auto kDeadline = std::chrono::seconds(20);

// For "/usr/bin:/bin" the first colon is at 8, so "/usr/bin" is tried, then the search goes on
// from 9 with "/bin". Empty entries are skipped.
bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= folders.size()) {
        const size_t end = folders.find(':', at);
        const std::string folder = folders.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

// Starts a program that ends with this process, however it ends: a test
// that crashes leaves no sound server behind.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& outPath, const std::string& errPath) {
    // Both arrays are built before fork, so the child has nothing to allocate: in a process with
    // several threads, another one may have held the heap's lock at the fork. They point into the
    // caller's strings and need the closing null.
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Linux sends this signal when the thread that forked ends, so that thread must live as long
    // as the child is needed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died between fork and prctl, no signal would ever come; a changed parent id
    // shows it.
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0)
        _exit(127);
    // The program is looked up in this process's own PATH, as OnPath does, not in the PATH within
    // envp.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Tries a real connection, since the socket's file can exist before the server listens on it. The
// path must fit sun_path with its closing zero, 107 characters on Linux.
bool Answers(const std::string& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The early return matters: kill with -1 would signal every process the user may signal, and with
// 0 the whole process group. The loop goes on while waitpid gives 0, that is, while the child
// runs; past the deadline SIGKILL ends it. Setting pid to -1 makes a second call do nothing, so a
// reused process id is never hit.
void End(pid_t& pid, int signal) {
    if (pid <= 0) return;
    kill(pid, signal);
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
}

std::string Tail(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

}  // namespace

SoundServer::SoundServer() {
    if (!OnPath("pulseaudio") || !OnPath("parec")) {
        problem_ = "PulseAudio (pulseaudio, parec) is not installed";
        return;
    }
    for (const char* folder : {"home", "runtime", "state"}) mkdir(dir_.File(folder).c_str(), 0700);
    const std::string script = dir_.File("server.pa");
    // The stream is a temporary, closed at the end of this statement, so the script is whole
    // before the server reads it. Rate and channels are those parec asks for later, so the
    // recording needs no conversion.
    std::ofstream(script) << "load-module module-null-sink sink_name=preview rate=" << kRate
                          << " channels=" << kChannels << " format=s16le norewinds=1\n"
                          << "load-module module-native-protocol-unix socket=" << dir_.File("native")
                          << " auth-anonymous=1\n"
                          << "set-default-sink preview\n";
    const char* path = std::getenv("PATH");
    // The environment is given in full and nothing is inherited, which keeps the user's own
    // PulseAudio settings out. Without daemonizing, the id returned is the server's own, the one
    // waitpid and kill need.
    server_ = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                     "--log-target=stderr", "-F", script},
                    {"PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"), "HOME=" + dir_.File("home"),
                     "PULSE_RUNTIME_PATH=" + dir_.File("runtime"), "XDG_RUNTIME_DIR=" + dir_.File("runtime"),
                     "PULSE_STATE_PATH=" + dir_.File("state")},
                    "/dev/null", dir_.File("server.log"));
    if (server_ <= 0) {
        problem_ = "pulseaudio would not start";
        return;
    }
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!Answers(dir_.File("native"))) {
        int status = 0;
        // This waitpid has reaped the server, so its id is dropped at once and the destructor will
        // not signal it.
        if (waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            problem_ = "pulseaudio ended at once: " + Tail(dir_.File("server.log"));
            return;
        }
        if (std::chrono::steady_clock::now() > until) {
            End(server_, SIGKILL);
            problem_ = "pulseaudio did not answer: " + Tail(dir_.File("server.log"));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

SoundServer::~SoundServer() {
    // The recorder goes first, while the server it is connected to still runs.
    End(recorder_, SIGINT);
    End(server_, SIGTERM);
}

void SoundServer::PointClientsHere() const {
    // The 1 replaces values already set. They stay set after this object is gone, and a client
    // must connect after this call to be affected.
    setenv("PULSE_SERVER", Address().c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", dir_.File("runtime").c_str(), 1);
    setenv("HOME", dir_.File("home").c_str(), 1);
}

bool SoundServer::StartRecording() {
    if (!Running() || recorder_ > 0) return false;
    const std::string out = dir_.File("recording.raw");
    const char* path = std::getenv("PATH");
    recorder_ = Spawn({"parec", "--server=" + Address(), "--device=preview.monitor", "--format=s16le",
                       "--rate=" + std::to_string(kRate), "--channels=" + std::to_string(kChannels), "--raw",
                       "--latency-msec=20"},
                      {"PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"), "HOME=" + dir_.File("home"),
                       "PULSE_RUNTIME_PATH=" + dir_.File("runtime")},
                      out, dir_.File("parec.log"));
    if (recorder_ <= 0) return false;
    // Recording once the monitor's silence reaches the file.
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    struct stat info {};
    while (stat(out.c_str(), &info) != 0 || info.st_size == 0) {
        if (std::chrono::steady_clock::now() > until) {
            // Ending the recorder also resets recorder_, so that a later call may try again.
            End(recorder_, SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<int16_t> SoundServer::StopRecording() {
    // End returns only when parec is gone, so the file no longer grows while it is read.
    End(recorder_, SIGINT);
    const Bytes bytes = ReadFile(dir_.File("recording.raw"));
    // Keeps whole frames only, as parec may be stopped within one: 4099 bytes / 4 = 1024 frames,
    // so 2048 samples, and the last 3 bytes are dropped.
    std::vector<int16_t> samples(bytes.size() / (2 * kChannels) * kChannels);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

}  // namespace testsupport
