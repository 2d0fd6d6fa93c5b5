#pragma once

#include <string>
#include <vector>

// The folder search of the add-folder command, shared with the command line
// so that both list a tree's movies in the same order.

// Appends folder, then every folder below it, each before its own subfolders
// (depth first, entries in the order the file system reports them). A folder
// reached a second time through a link is not searched again.
void CollectFolders(const std::string& folder, std::vector<std::string>& folders);

// Appends the full path of every entry whose name ends in ".swf" (in any
// letter case) and that is not a folder, folder by folder in the order of
// CollectFolders(root) and, within a folder, in the order the file system
// reports them.
void FindSwfFiles(const std::string& root, std::vector<std::string>& paths);
