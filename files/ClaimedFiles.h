#pragma once

// The files one run of extractions (a command line's, a batch of the
// window's) has given to sounds so far, known by device and inode (so that
// no second spelling of a folder makes one file two). A run that resumes
// takes a file an earlier run wrote as a sound's own when it holds exactly
// that sound's bytes; a file this run already gave to another sound (a
// second movie of the same name, with the same sounds, extracted into one
// folder) stays that sound's. Shared by the run's workers.

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include "files/PosixFiles.h"

class CClaimedFiles {
public:
    void Claim(const FileState& file) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.insert({file.device, file.inode});
    }
    // Claims the file unless the run gave it to a sound already; false then.
    bool ClaimIfFree(const FileState& file) {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.insert({file.device, file.inode}).second;
    }
    bool IsClaimed(const FileState& file) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.count({file.device, file.inode}) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::pair<uint64_t, uint64_t>> files_;
};
