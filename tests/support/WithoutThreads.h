// What a program does without the threads it would like: the test program
// runs one of its own tests again in a process of its own, with NoThreads.c
// preloaded (no new thread starts there) and an environment variable set by
// which the test knows it runs there.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testsupport {

// Runs the test named by gtestFilter again under the preload (the path of
// the built NoThreads.c), with flag=value in its environment; its wait
// status, or -1 when it could not be run.
inline int RerunWithoutThreads(const char* preload, const char* gtestFilter, const char* flag,
                               const std::string& value = "1") {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        setenv(flag, value.c_str(), 1);
        setenv("LD_PRELOAD", preload, 1);
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        const std::string filter = std::string("--gtest_filter=") + gtestFilter;
        execl("/proc/self/exe", "test_without_threads", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace testsupport
