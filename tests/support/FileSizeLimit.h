// A full disk for this process: while it lives, no file this process writes
// may grow past the given size (RLIMIT_FSIZE), and a write past it fails with
// EFBIG instead of raising SIGXFSZ. The limit and the signal's handling are
// put back as they were when it goes.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(size_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ignoring_ = sigaction(SIGXFSZ, &ignore, &previousAction_) == 0;
        if (getrlimit(RLIMIT_FSIZE, &previousLimit_) != 0) return;
        rlimit small = previousLimit_;
        small.rlim_cur = bytes;
        limited_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (limited_) setrlimit(RLIMIT_FSIZE, &previousLimit_);
        if (ignoring_) sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit holds; a test that cannot set it cannot show anything.
    bool Holds() const { return ignoring_ && limited_; }

private:
    struct sigaction previousAction_ {};
    rlimit previousLimit_ {};
    bool ignoring_ = false;
    bool limited_ = false;
};

}  // namespace testsupport
