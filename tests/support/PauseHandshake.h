#pragma once

// The test's side of the PauseAtFirstOutput preload: two FIFOs in a folder
// of the test's, the environment that makes a program pause at its first
// hidden output file, the wait until it stands there, and the word that
// lets it go on. A program acted on there is acted on in the middle of its
// work, whatever the machine's speed or load.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Bytes.h"

namespace testsupport {

class PauseHandshake {
public:
    explicit PauseHandshake(const TempDir& fifos) : reached_(fifos.File("reached")), go_(fifos.File("go")) {
        ready_ = mkfifo(reached_.c_str(), 0600) == 0 && mkfifo(go_.c_str(), 0600) == 0;
    }

    bool Ready() const { return ready_; }

    // The environment entries of a program that is to pause (preload: the
    // library's path); extra ones narrow where (SONFEX_TEST_PAUSE_IN, ...).
    std::vector<std::string> Environment(const std::string& preload, std::vector<std::string> extra = {}) const {
        std::vector<std::string> env = {"LD_PRELOAD=" + preload, "SONFEX_TEST_REACHED=" + reached_,
                                        "SONFEX_TEST_GO=" + go_, "ASAN_OPTIONS=verify_asan_link_order=0"};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    // Waits until the program pid stands at its output; false when it
    // ended without getting there.
    bool WaitUntilPaused(pid_t pid) const {
        const int reached = open(reached_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        pollfd fds[2] = {{reached, POLLIN, 0}, {exited, POLLIN, 0}};
        bool paused = false;
        while (reached >= 0 && exited >= 0 && poll(fds, 2, -1) > 0) {
            char byte;
            if ((fds[0].revents & POLLIN) && read(reached, &byte, 1) == 1) {
                paused = true;
                break;
            }
            if (fds[1].revents & POLLIN) break;
        }
        if (reached >= 0) close(reached);
        if (exited >= 0) close(exited);
        return paused;
    }

    // Lets the paused program go on.
    bool LetGo() const {
        const int go = open(go_.c_str(), O_WRONLY | O_CLOEXEC);
        if (go < 0) return false;
        const char byte = 'g';
        const bool written = write(go, &byte, 1) == 1;
        close(go);
        return written;
    }

private:
    std::string reached_, go_;
    bool ready_ = false;
};

}  // namespace testsupport
