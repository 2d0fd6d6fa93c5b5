#include "cli/Interruptions.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "files/PosixFiles.h"
#include "swf/MovieImage.h"

namespace cli {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary files, then ends the program by the signal itself,
// so that a shell or a script running it sees it was interrupted (and stops
// a loop on Ctrl-C, for one); its status in the shell is 128 + the number.
[[noreturn]] void EndRun(int number) {
    AbandonTemporaryFiles();
    std::signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    _exit(128 + number);
}

constexpr size_t kWatcherStack = 256 * 1024;

void* WaitForEndingSignal(void* signals) {
    for (;;) {
        int number = 0;
        if (sigwait(static_cast<const sigset_t*>(signals), &number) == 0) EndRun(number);
    }
}

}  // namespace

void HandleInterruptions() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    AllowMappedMovies();

    // The ending signals are taken by one thread of their own, which may take
    // the lock of the temporary files whatever the others are doing; every
    // other thread (started after this) inherits the blocked mask.
    static sigset_t ending;
    sigemptyset(&ending);
    for (const int number : kEndingSignals) sigaddset(&ending, number);
    if (pthread_sigmask(SIG_BLOCK, &ending, nullptr) != 0) return;
    // The thread needs next to no stack: it is given a small one, so that it
    // starts even where memory is short (ulimit -v).
    pthread_attr_t attributes;
    pthread_t thread;
    const bool started = pthread_attr_init(&attributes) == 0 &&
                         pthread_attr_setstacksize(&attributes, kWatcherStack) == 0 &&
                         pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_create(&thread, &attributes, WaitForEndingSignal, &ending) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        // Not even that: the signals end the program as they would have
        // (leaving hidden temporary files, as SIGKILL does) rather than
        // never.
        pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    }
}

void FlushResults() {
    if (std::fflush(stdout) == 0 || errno != EPIPE) return;
    EndRun(SIGPIPE);
}

}  // namespace cli
