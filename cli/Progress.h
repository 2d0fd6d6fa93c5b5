#pragma once

// A one-line progress display on a terminal's stderr ("3 of 40 movies, 57
// sounds"), redrawn in place and cleared before any other output so that it
// never mixes with the result lines. Off when stderr is not a terminal or
// there is only one movie.

#include <chrono>
#include <cstddef>
#include <string>

namespace cli {

class Progress {
public:
    // countsSounds: the line also gives the number of sounds written.
    explicit Progress(size_t total, bool countsSounds = true);

    // Shows the counts; redraws at most ten times a second unless forced.
    void Show(size_t done, size_t sounds, bool force = false);
    void Clear();

private:
    size_t total_;
    bool countsSounds_;
    bool enabled_;
    bool shown_ = false;
    std::string line_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace cli
