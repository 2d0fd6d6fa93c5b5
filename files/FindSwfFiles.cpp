#include "files/FindSwfFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <strings.h>
#include <utility>

#include "files/PosixFiles.h"

namespace {

using FolderId = std::pair<dev_t, ino_t>;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool HasSwfExtension(const std::string& name) {
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".swf") == 0;
}

enum class Kind { Folder, Other, Unknown };

struct Entry {
    std::string name;
    Kind kind;
    int error;  // why the kind is Unknown
};

// What an entry is, links followed as the path search followed them: the
// type the folder gives, asked of the file system only for links and file
// systems that do not tell. A link to nothing (or to itself) is no folder.
Entry Classify(int folderFd, const dirent& raw) {
    Entry entry{raw.d_name, Kind::Other, 0};
    if (raw.d_type == DT_DIR) {
        entry.kind = Kind::Folder;
    } else if (raw.d_type == DT_LNK || raw.d_type == DT_UNKNOWN) {
        struct stat info {};
        if (fstatat(folderFd, raw.d_name, &info, 0) == 0) {
            entry.kind = S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
        } else if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
            entry.kind = Kind::Unknown;
            entry.error = errno;
        }
    }
    return entry;
}

class Search {
public:
    Search(std::vector<std::string>* folders, std::vector<std::string>* movies, std::vector<UnlistedFolder>* unlisted,
           const std::atomic<bool>* stop = nullptr, SearchProgress* progress = nullptr)
        : folders_(folders), movies_(movies), unlisted_(unlisted), stop_(stop), progress_(progress) {}

    void Root(const std::string& root) {
        const int fd = open(root.c_str(), kFolderFlags);
        if (fd < 0) {
            const int error = errno;
            struct stat info {};
            Unopened(root, error, stat(root.c_str(), &info) == 0 ? &info : nullptr);
            return;
        }
        Visit(fd, root);
    }

private:
    // Searches the folder open at fd (which it closes), reached as path: its
    // movies first, then each subfolder in turn.
    void Visit(int fd, const std::string& path) {
        if (Stopped()) {
            close(fd);
            return;
        }
        struct stat info {};
        // A link back up the tree would otherwise be followed forever.
        if (fstat(fd, &info) == 0 && !seen_.insert({info.st_dev, info.st_ino}).second) {
            close(fd);
            return;
        }
        if (folders_ != nullptr) folders_->push_back(path);
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            Report(path, Reason::System(ReasonCode::CannotOpenFolder, errno));
            close(fd);
            Advanced();
            return;
        }
        std::vector<Entry> entries;
        for (;;) {
            errno = 0;
            const dirent* raw = readdir(dir);
            if (raw == nullptr) {
                if (errno != 0) Report(path, Reason::System(ReasonCode::CannotReadFolder, errno));
                break;
            }
            const std::string name = raw->d_name;
            if (name != "." && name != "..") entries.push_back(Classify(dirfd(dir), *raw));
        }
        for (const Entry& entry : entries) {
            if (entry.kind == Kind::Folder) continue;
            if (HasSwfExtension(entry.name)) {
                // Not looked at is not left out: opening it tells what it is.
                if (movies_ != nullptr) movies_->push_back(Join(path, entry.name));
                if (progress_ != nullptr) progress_->movies.fetch_add(1, std::memory_order_relaxed);
            } else if (entry.kind == Kind::Unknown) {
                Report(Join(path, entry.name), Reason::System(ReasonCode::CannotLookAtEntry, entry.error));
            }
        }
        Advanced();
        for (const Entry& entry : entries) {
            if (Stopped()) break;
            if (entry.kind != Kind::Folder) continue;
            const std::string childPath = Join(path, entry.name);
            const int child = openat(dirfd(dir), entry.name.c_str(), kFolderFlags);
            if (child >= 0) {
                Visit(child, childPath);
                continue;
            }
            const int error = errno;
            struct stat childInfo {};
            const bool known = fstatat(dirfd(dir), entry.name.c_str(), &childInfo, 0) == 0;
            Unopened(childPath, error, known ? &childInfo : nullptr);
        }
        closedir(dir);
    }

    // A folder that would not open: listed among the folders and reported,
    // once however many links lead to it.
    void Unopened(const std::string& path, int error, const struct stat* info) {
        if (info != nullptr && !seen_.insert({info->st_dev, info->st_ino}).second) return;
        if (folders_ != nullptr) folders_->push_back(path);
        Report(path, Reason::System(ReasonCode::CannotOpenFolder, error));
        Advanced();
    }

    // One more folder searched (or found unreadable).
    void Advanced() {
        if (progress_ == nullptr) return;
        progress_->folders.fetch_add(1, std::memory_order_relaxed);
        if (progress_->advanced) progress_->advanced();
    }

    bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

    void Report(const std::string& path, const Reason& reason) {
        if (unlisted_ != nullptr) unlisted_->push_back({path, reason});
    }

    std::vector<std::string>* folders_;
    std::vector<std::string>* movies_;
    std::vector<UnlistedFolder>* unlisted_;
    const std::atomic<bool>* stop_;
    SearchProgress* progress_;
    std::set<FolderId> seen_;
};

}  // namespace

void CollectFolders(const std::string& folder, std::vector<std::string>& folders,
                    std::vector<UnlistedFolder>* unlisted) {
    Search(&folders, nullptr, unlisted).Root(folder);
}

void FindSwfFiles(const std::string& root, std::vector<std::string>& paths, std::vector<UnlistedFolder>* unlisted,
                  const std::atomic<bool>* stop, SearchProgress* progress) {
    Search(nullptr, &paths, unlisted, stop, progress).Root(root);
}
