#pragma once

// The files one run of extractions (a command line's, a batch of the
// window's) has given to sounds so far, known by device and inode (so that
// no second spelling of a folder makes one file two). A run that resumes
// takes a file an earlier run wrote as a sound's own when it holds exactly
// that sound's bytes; a file this run already gave to another sound (a
// second movie of the same name, with the same sounds, extracted into one
// folder) stays that sound's. Shared by the run's workers.
//
// It also keeps the run's picture of each folder its sounds go to: the
// folder listed once, when its names are first asked for, and every file
// the run gave to a sound there since. A run of thousands of movies into
// one folder thus lists it once, not once a movie.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/PosixFiles.h"

class CClaimedFiles {
public:
    // The file at path became a sound's.
    void Claim(const std::string& path, const FileState& file);
    // Claims the file unless the run gave it to a sound already; false then.
    bool ClaimIfFree(const std::string& path, const FileState& file);
    bool IsClaimed(const FileState& file) const;

    // The names in folder ("." for the current one) that begin with prefix,
    // as the run's picture of it holds them; false when the folder cannot
    // be listed. Names may be of files gone since: whoever uses one looks.
    bool NamesWithPrefix(const std::string& folder, const std::string& prefix, std::vector<std::string>& names);

private:
    struct Folder {
        bool listed = false;
        std::set<std::string> names;
    };
    void NoteName(const std::string& path);

    mutable std::mutex mutex_;
    std::set<std::pair<uint64_t, uint64_t>> files_;
    std::map<std::string, Folder> folders_;  // those asked for so far
};
