// scoopa started where no display is: one line on the error output, exit 1,
// no crash.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Bytes.h"

namespace {

// Starts the real program as a child process with a bare environment, so a display on the machine
// running the test cannot reach it.
TEST(ScoopaStart, WithoutADisplayItSaysSoAndExitsWithOne) {
    testsupport::TempDir dir;
    const std::string errPath = dir.File("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // No DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
    std::string path = "PATH=/usr/bin:/bin";
    std::string home = "HOME=" + dir.Path();
    // The pointers lead into the strings above, which must stay alive and unchanged until the
    // spawn. The null pointer ends the list.
    std::vector<char*> env = {path.data(), home.data(), nullptr};
    std::string program = SCOOPA_PROGRAM;
    std::vector<char*> argv = {program.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, and 0 means success.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, so a crash stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const testsupport::Bytes err = testsupport::ReadFile(errPath);
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "scoopa: no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n");
}

}  // namespace
