#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/Reason.h"

// The folder search of the add-folder command, shared with the command line
// so that both list a tree's movies in the same order.
//
// The search walks the tree through folder descriptors, so a tree deeper
// than the longest path the system accepts is searched to its bottom; the
// paths it returns are still whole paths (a movie whose path is too long to
// be opened by name is listed all the same, and its opening fails with the
// system's reason).

// A folder of the tree that the search could not list (or an entry it could
// not look at), so that the movies below it are missing from the result.
struct UnlistedFolder {
    std::string path;
    Reason reason;  // CannotOpenFolder, CannotReadFolder or CannotLookAtEntry, with the errno
};

// Appends folder, then every folder below it, each before its own subfolders
// (depth first, entries in the order the file system reports them). A folder
// reached a second time through a link is not searched again. Folders that
// cannot be listed are appended too, and reported in unlisted when given.
void CollectFolders(const std::string& folder, std::vector<std::string>& folders,
                    std::vector<UnlistedFolder>* unlisted = nullptr);

// How far a search has come, for a window to show while it runs: the counts
// may be read from any thread.
struct SearchProgress {
    std::atomic<uint64_t> folders{0};  // folders searched so far (unlisted ones too)
    std::atomic<uint64_t> movies{0};   // movies found so far
    // Called on the searching thread after each folder; may be empty.
    std::function<void()> advanced;
};

// Appends the full path of every entry whose name ends in ".swf" (in any
// letter case) and that is not a folder, folder by folder in the order of
// CollectFolders(root) and, within a folder, in the order the file system
// reports them. Every folder that could not be listed (root included) goes to
// unlisted when given, in the order the search met it. Once stop (when given)
// is raised, from any thread, the search ends before the next folder: paths
// then holds what was found so far. progress, when given, counts on from
// where it stands (a window searching several folders adds them up).
void FindSwfFiles(const std::string& root, std::vector<std::string>& paths,
                  std::vector<UnlistedFolder>* unlisted = nullptr, const std::atomic<bool>* stop = nullptr,
                  SearchProgress* progress = nullptr);
