/*
 * Finds movies below a folder in two passes: Collect first lists the folder tree, parents before
 * their subfolders, then FindSwfFiles reads each listed folder again and picks files by extension.
 * Folders that cannot be opened simply yield no names, and results are appended to the caller's
 * vectors.
 */
#include "swf/FindSwfFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <strings.h>
#include <utility>

namespace {

// unique_ptr skips its deleter for null, so a failed opendir never reaches closedir.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

using FolderId = std::pair<dev_t, ino_t>;

std::string Join(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// stat follows links, so a link to a folder counts as one and gets its target's id. Inode numbers
// repeat across file systems, hence the device in the pair.
bool IsFolderPath(const std::string& path, FolderId* id = nullptr) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (id != nullptr) *id = {info.st_dev, info.st_ino};
    return true;
}

bool HasSwfExtension(const char* name) {
    const size_t length = std::char_traits<char>::length(name);
    // The length test keeps the pointer inside the name; "A.SWF" matches too.
    return length >= 4 && strcasecmp(name + length - 4, ".swf") == 0;
}

// The names of a folder's entries in the order the file system gives them,
// "." and ".." left out.
std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    DirPtr dir(opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

void Collect(const std::string& folder, std::vector<std::string>& folders, std::set<FolderId>& seen) {
    FolderId id;
    // A link back up the tree would otherwise be followed forever.
    if (IsFolderPath(folder, &id) && !seen.insert(id).second) return;
    folders.push_back(folder);
    // EntriesOf has closed its directory before the descent, so deep trees do not pile up open
    // handles.
    for (const std::string& name : EntriesOf(folder)) {
        const std::string path = Join(folder, name.c_str());
        if (IsFolderPath(path)) Collect(path, folders, seen);
    }
}

}  // namespace

void CollectFolders(const std::string& folder, std::vector<std::string>& folders) {
    std::set<FolderId> seen;
    Collect(folder, folders, seen);
}

void FindSwfFiles(const std::string& root, std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    CollectFolders(root, folders);
    for (const std::string& folder : folders) {
        for (const std::string& name : EntriesOf(folder)) {
            if (!HasSwfExtension(name.c_str())) continue;
            const std::string path = Join(folder, name.c_str());
            // Leaves out a folder that is itself named like "x.swf".
            if (!IsFolderPath(path)) paths.push_back(path);
        }
    }
}
