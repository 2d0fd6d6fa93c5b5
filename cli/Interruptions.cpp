/*
 * Ignores SIGPIPE so that a closed pipe shows as EPIPE at the next flush, which then ends the
 * program.
 */
#include "cli/Interruptions.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "files/EndingSignals.h"
#include "swf/MovieImage.h"

namespace cli {

void HandleInterruptions() {
    std::signal(SIGPIPE, SIG_IGN);
    AllowMappedMovies();
    HandleEndingSignals();
}

void FlushResults() {
    if (std::fflush(stdout) == 0 || errno != EPIPE) return;
    EndBySignal(SIGPIPE);
}

}  // namespace cli
