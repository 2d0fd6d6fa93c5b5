#include "files/PosixFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <unordered_set>

std::string SystemText(int error) {
    char buffer[256];
    // The GNU strerror_r: thread-safe, returns the text (maybe not in buffer).
    return strerror_r(error, buffer, sizeof buffer);
}

// The mapping cannot be accessed and reserves no memory, yet it counts against a limit on address
// space, which is what is being asked. Zero bytes give false, since mmap refuses an empty length.
bool MemoryRoomFor(size_t bytes) {
    void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, bytes);
    return true;
}

const char* FileKindText(unsigned mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something that is not a file";
}

namespace {

// The temporary files of this process and the names its outputs are to take.
// A temporary file is made and listed, published and unlisted, under one
// lock, so that AbandonTemporaryFiles never misses one.
struct PendingFiles {
    std::mutex mutex;
    std::unordered_set<std::string> temporaries;
    // Compared as plain text: out/a.wav and ./out/a.wav are two different names here.
    std::unordered_set<std::string> names;
};

PendingFiles& Pending() {
    static PendingFiles* pending = new PendingFiles;  // never destroyed: used until the very end
    return *pending;
}

}  // namespace

int OpenRegularFile(const std::string& path, Reason* reason) {
    Reason why;
    struct stat info {};
    // Looked at before opening, so that no device is opened at all; checked
    // again on the open descriptor in case the name changed in between.
    if (stat(path.c_str(), &info) != 0) {
        why = Reason::System(ReasonCode::CannotOpen, errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = Reason::Numbers(ReasonCode::NotRegularFile, info.st_mode);
    } else {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            why = Reason::System(ReasonCode::CannotOpen, errno);
        } else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            why = Reason::Numbers(ReasonCode::NotRegularFile, info.st_mode);
            close(fd);
        } else {
            const int flags = fcntl(fd, F_GETFL);
            if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            return fd;
        }
    }
    if (reason) *reason = why;
    return -1;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool NameIsFree(const std::string& path, int* error) {
    struct stat info {};
    // lstat does not follow links, so a dangling symlink counts as taken, where stat would report
    // that nothing is there.
    if (lstat(path.c_str(), &info) == 0) {
        if (error) *error = EEXIST;
        return false;
    }
    // Set for a free name too, which leaves ENOENT in error; callers must go by the returned
    // value.
    if (error) *error = errno;
    return errno == ENOENT;
}

int CreateExclusive(const std::string& path, int* error, unsigned mode) {
    // O_NONBLOCK cannot matter for a new file, but keeps any open of a FIFO
    // from blocking should the flags ever change; it is cleared for writing.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error) *error = errno;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        // errno is saved first, because the calls made while discarding the file may overwrite it.
        if (error) *error = errno;
        DiscardCreatedFile(fd, path);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count, int* error) {
    while (count > 0) {
        // At most 1 GiB per call, below what Linux transfers in one write: 3 GiB take at least
        // three rounds. A count of 0 never gets here and succeeds without a write.
        const size_t chunk = std::min<size_t>(count, 1u << 30);
        const ssize_t written = write(fd, bytes, chunk);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno, so the lack of progress is reported as a full
            // disk instead of looping forever.
            if (error) *error = written < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

FileIdentity IdentityOf(int fd) {
    struct stat opened {};
    // The zeros returned on failure mean "unknown": RemoveIfSame removes nothing for inode 0.
    if (fstat(fd, &opened) != 0) return {};
    return {static_cast<uint64_t>(opened.st_dev), static_cast<uint64_t>(opened.st_ino)};
}

namespace {

FileState StateOf(const struct stat& info) {
    FileState state;
    state.device = static_cast<uint64_t>(info.st_dev);
    state.inode = static_cast<uint64_t>(info.st_ino);
    state.size = static_cast<uint64_t>(info.st_size);
    state.modifiedSeconds = info.st_mtim.tv_sec;
    state.modifiedNanoseconds = info.st_mtim.tv_nsec;
    state.changedSeconds = info.st_ctim.tv_sec;
    state.changedNanoseconds = info.st_ctim.tv_nsec;
    return state;
}

}  // namespace

bool FileStateOf(int fd, FileState& state) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    state = StateOf(info);
    return true;
}

bool FileStateAt(const std::string& path, FileState& state) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    state = StateOf(info);
    return true;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {}, b {};
    // Inode numbers are unique only within one file system, so the device has to match as well. A
    // path that cannot be looked at makes the answer false.
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void RemoveIfSame(const std::string& path, const FileIdentity& identity) {
    struct stat named {};
    // With lstat, a symlink that has taken the name is compared by its own inode and therefore
    // left alone, even if it points to the identified file.
    if (identity.inode != 0 && lstat(path.c_str(), &named) == 0 &&
        static_cast<uint64_t>(named.st_dev) == identity.device && static_cast<uint64_t>(named.st_ino) == identity.inode) {
        unlink(path.c_str());
    }
}

bool RemoveIfUnchanged(const std::string& path, const FileState& stamp) {
    struct stat named {};
    // A stamp that was never filled in has inode 0 and matches nothing.
    if (stamp.inode == 0 || lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return false;
    const FileState now = StateOf(named);
    const bool same = now.device == stamp.device && now.inode == stamp.inode && now.size == stamp.size &&
                      now.modifiedSeconds == stamp.modifiedSeconds &&
                      now.modifiedNanoseconds == stamp.modifiedNanoseconds;
    return same && unlink(path.c_str()) == 0;
}

void DiscardCreatedFile(int fd, const std::string& path) {
    // Compared while fd is still open: until it is closed the inode number cannot be given to
    // another file.
    RemoveIfSame(path, IdentityOf(fd));
    close(fd);
}

int CreateTemporaryBeside(const std::string& target, std::string& temporary, int* error) {
    const size_t slash = target.rfind('/');
    // The slash is kept: out/a.mp3 gives out/, and a plain a.mp3 gives an empty folder, meaning
    // the current one. Staying in the target's folder lets the later rename work, since rename
    // cannot cross file systems.
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    thread_local std::random_device random;
    PendingFiles& pending = Pending();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[48];
        // 8 + 16 + 4 characters and the terminator make 29 bytes, within the 48 of the buffer.
        std::snprintf(name, sizeof name, ".sonfex-%08x%08x.tmp", random(), random());
        temporary = folder + name;
        // Held from the creation to the listing, and released between attempts.
        std::lock_guard<std::mutex> lock(pending.mutex);
        const int fd = CreateExclusive(temporary, error);
        if (fd >= 0) {
            // A file that cannot be listed could not be removed on a signal.
            try {
                pending.temporaries.insert(temporary);
            } catch (const std::bad_alloc&) {
                DiscardCreatedFile(fd, temporary);
                *error = ENOMEM;
                return -1;
            }
        }
        // Only a name already taken is worth another random one; other errors would come back each
        // time. error is read here, so it must not be null. After 100 taken names it still holds
        // EEXIST.
        if (fd >= 0 || *error != EEXIST) return fd;
    }
    return -1;
}

namespace {

bool Rename(const std::string& temporary, const std::string& target, bool replace, int* error) {
    if (replace) {
        if (rename(temporary.c_str(), target.c_str()) == 0) return true;
        *error = errno;
        return false;
    }
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL comes from a file system that does not support the flag and ENOSYS from a kernel
    // without the call. Other errors, EEXIST among them, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        *error = errno;
        return false;
    }
    // A file system without the no-replace rename: a hard link cannot
    // replace anything either.
    if (link(temporary.c_str(), target.c_str()) != 0) {
        *error = errno;
        return false;
    }
    // Both names now stand for the same inode, so removing the temporary one leaves the target
    // complete.
    unlink(temporary.c_str());
    return true;
}

}  // namespace

bool PublishFile(const std::string& temporary, const std::string& target, bool replace, int* error) {
    PendingFiles& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    // On failure the temporary file stays on disk and in the list, and the caller still has to
    // discard it.
    if (!Rename(temporary, target, replace, error)) return false;
    pending.temporaries.erase(temporary);
    return true;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to, int* error) {
    return Rename(from, to, false, error);
}

void DiscardTemporary(const std::string& temporary) {
    PendingFiles& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    unlink(temporary.c_str());
    pending.temporaries.erase(temporary);
}

void AbandonTemporaryFiles() {
    PendingFiles& pending = Pending();
    // The mutex is not recursive, so the calling thread must not use the temporary file or name
    // functions afterwards, nor call this twice.
    pending.mutex.lock();  // kept: nothing is made or published any more
    for (const std::string& temporary : pending.temporaries) unlink(temporary.c_str());
    pending.temporaries.clear();
}

bool ReserveName(const std::string& path) {
    PendingFiles& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    // The test and the reservation are one step under the lock. Asking NameIsReserved first and
    // reserving later would let another thread in between.
    return pending.names.insert(path).second;
}

bool NameIsReserved(const std::string& path) {
    PendingFiles& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    return pending.names.count(path) != 0;
}

void ReleaseName(const std::string& path) {
    PendingFiles& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    // Reservations are not counted: one release frees the name, and releasing a name that is not
    // held does nothing.
    pending.names.erase(path);
}

namespace {

// Makes a new file for to under a temporary name beside it, has fill write
// its bytes (false with errno in error when it cannot), and gives it the name
// to once it is whole, replacing what stands there.
template <typename Fill>
bool ReplaceFile(const std::string& to, int* error, Fill fill) {
    std::string temporary;
    const int out = CreateTemporaryBeside(to, temporary, error);
    if (out < 0) return false;
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat existing {};
    // The mask drops the file type bits: 0100644 becomes 0644. A symlink at to is not a regular
    // file, so its target's permissions are not taken over, and the rename replaces the link
    // itself.
    if (lstat(to.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) fchmod(out, existing.st_mode & 07777);
    bool ok = fill(out, error);
    // Some file systems report a failed write only at close, so this is checked before publishing.
    // An earlier error from fill is kept.
    if (close(out) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    ok = ok && PublishFile(temporary, to, true, error);
    // Runs after PublishFile has let go of the mutex, which DiscardTemporary locks again.
    if (!ok) DiscardTemporary(temporary);
    return ok;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const uint8_t* bytes, size_t count, int* error) {
    return ReplaceFile(path, error, [bytes, count](int out, int* failure) { return WriteAll(out, bytes, count, failure); });
}

bool CopyFileReplacing(const std::string& from, const std::string& to, Reason* reason) {
    const int in = OpenRegularFile(from, reason);
    if (in < 0) return false;
    int error = 0;
    const bool ok = ReplaceFile(to, &error, [in](int out, int* failure) {
        uint8_t buffer[1 << 16];
        for (;;) {
            const ssize_t got = read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got == 0) return true;
            if (got < 0) {
                *failure = errno;
                return false;
            }
            if (!WriteAll(out, buffer, static_cast<size_t>(got), failure)) return false;
        }
    });
    close(in);
    if (!ok && reason) *reason = Reason::System(ReasonCode::CannotWrite, error);
    return ok;
}
