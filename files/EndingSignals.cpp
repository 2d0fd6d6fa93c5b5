#include "files/EndingSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "files/PosixFiles.h"
#include "files/Threads.h"

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler hands each signal to the ending thread through this pipe: a
// write is all a handler may safely do.
int signalPipe[2] = {-1, -1};

void NoteSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void EndOnNotedSignals() {
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(signalPipe[0], &number, 1);
        if (got == 1) EndBySignal(number);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) pause();  // the pipe is gone: nothing more can come
    }
}

}  // namespace

// Ends the program by the signal itself, so that a shell or a script running
// it sees it was interrupted (and stops a loop on Ctrl-C, for one).
void EndBySignal(int number) {
    AbandonTemporaryFiles();
    std::signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    _exit(128 + number);
}

void HandleEndingSignals() {
    std::signal(SIGXFSZ, SIG_IGN);
    if (signalPipe[0] >= 0) return;  // done already
    if (pipe2(signalPipe, O_CLOEXEC) != 0) return;
    // A handler never blocks, whatever comes.
    fcntl(signalPipe[1], F_SETFL, fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    // The thread needs next to no stack: given a small one, it starts even
    // where memory is short.
    CThread ending;
    if (ending.Start(EndOnNotedSignals, kSmallStackBytes) != 0) {
        close(signalPipe[0]);
        close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    ending.Detach();
    for (const int number : kEndingSignals) {
        struct sigaction previous {};
        if (sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction noted {};
        noted.sa_handler = NoteSignal;
        sigemptyset(&noted.sa_mask);
        noted.sa_flags = SA_RESTART;
        sigaction(number, &noted, nullptr);
    }
}
