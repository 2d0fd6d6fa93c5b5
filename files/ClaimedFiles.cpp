/*
 * Keeps two records under one mutex: the device and inode pairs given out, and the names in each
 * listed folder. A claim enters the first and, through NoteName, the second, which then answers
 * prefix queries without another listing.
 */
#include "files/ClaimedFiles.h"

#include <dirent.h>

namespace {

// The folder and the name of a path, the folder spelled as COutputNames
// spells a stem's.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    // "out/a.wav" gives "out" and "a.wav"; "/a.wav" gives "/", not an empty folder.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

// The caller holds mutex_, which is not recursive. A folder not yet listed is skipped, as its
// listing will read the names from disk.
void CClaimedFiles::NoteName(const std::string& path) {
    auto [folder, name] = FolderAndName(path);
    const auto found = folders_.find(folder);
    if (found != folders_.end() && found->second.listed) found->second.names.insert(std::move(name));
}

void CClaimedFiles::Claim(const std::string& path, const FileState& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.insert({file.device, file.inode});
    NoteName(path);
}

bool CClaimedFiles::ClaimIfFree(const std::string& path, const FileState& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Test and claim are one insert under the lock, so two workers cannot both win a file.
    if (!files_.insert({file.device, file.inode}).second) return false;
    NoteName(path);
    return true;
}

bool CClaimedFiles::IsClaimed(const FileState& file) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.count({file.device, file.inode}) != 0;
}

bool CClaimedFiles::NamesWithPrefix(const std::string& folder, const std::string& prefix,
                                    std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(mutex_);
    Folder& picture = folders_[folder];
    if (!picture.listed) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) {
            folders_.erase(folder);  // asked again, it is listed again
            return false;
        }
        while (const dirent* entry = readdir(dir)) picture.names.insert(entry->d_name);
        closedir(dir);
        picture.listed = true;
    }
    names.clear();
    // The set is sorted, so names sharing the prefix are adjacent; an empty prefix matches all.
    for (auto it = picture.names.lower_bound(prefix); it != picture.names.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
        names.push_back(*it);
    return true;
}
