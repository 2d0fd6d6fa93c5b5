/*
 * Draws the counts on stderr by overwriting one line, with shown_ telling Show and Clear whether a
 * line is on the screen.
 */
#include "cli/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace cli {

namespace {

size_t TerminalWidth() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
    return 80;
}

}  // namespace

Progress::Progress(size_t total, bool countsSounds)
    : total_(total), countsSounds_(countsSounds), enabled_(total > 1 && isatty(STDERR_FILENO)) {}

void Progress::Show(size_t done, size_t sounds, bool force) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw, and the first after Clear, pass at once because shown_ is false. Counts
    // turned away here are not kept for later, so a final state needs force to be certain of
    // appearing.
    if (!force && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    char text[96];
    if (countsSounds_) {
        std::snprintf(text, sizeof text, "%zu of %zu movies, %zu sounds", done, total_, sounds);
    } else {
        std::snprintf(text, sizeof text, "%zu of %zu movies", done, total_);
    }
    line_ = text;
    // A line that wraps could no longer be redrawn in place.
    const size_t width = TerminalWidth();
    // At width 80 this leaves 79 characters.
    if (line_.size() >= width) line_.resize(width - 1);
    std::fprintf(stderr, "\r%s\033[K", line_.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace cli
