#include "swf/MovieImage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

namespace {

// Movies smaller than this are read: below it a mapping costs about what the
// copy saves (see bench/README.md).
constexpr size_t kSmallestMapped = 1 << 20;

// The mapped movies the SIGBUS handler looks after. A slot is taken by
// setting its start; the handler only reads them.
struct GuardedRange {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> lost{false};
};
constexpr int kGuardedRanges = 64;
GuardedRange guarded[kGuardedRanges];

std::atomic<bool> mappingAllowed{false};
struct sigaction previousAction;

void OnSigbus(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    for (GuardedRange& range : guarded) {
        const uintptr_t begin = range.begin.load(std::memory_order_acquire);
        const uintptr_t end = range.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) continue;
        // The file ends before this page now: the rest of the image becomes
        // zeros, so that the read goes on, and the image is marked as lost.
        const uintptr_t page = address & ~(pageSize - 1);
        void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        range.lost.store(true, std::memory_order_release);
        errno = savedErrno;
        return;
    }
    // Not a movie of ours: what would have happened without this handler.
    errno = savedErrno;
    if ((previousAction.sa_flags & SA_SIGINFO) && previousAction.sa_sigaction) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        // The default action, once this handler returns: a fault happens
        // again, a signal sent by a program is sent again.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
        if (info->si_code <= 0) raise(signal);
    }
}

int TakeSlot(uintptr_t begin, uintptr_t end) {
    for (int i = 0; i < kGuardedRanges; ++i) {
        uintptr_t expected = 0;
        if (guarded[i].begin.compare_exchange_strong(expected, begin, std::memory_order_acq_rel)) {
            guarded[i].lost.store(false, std::memory_order_relaxed);
            guarded[i].end.store(end, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

}  // namespace

void AllowMappedMovies() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnSigbus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGBUS, &action, &previousAction) == 0) mappingAllowed.store(true);
    });
}

void CMovieImage::reset(uint8_t* buffer) {
    if (mappedSize_ != 0) {
        // Out of the guard first, so that its pages are never touched after
        // they are gone.
        guarded[slot_].end.store(0, std::memory_order_release);
        guarded[slot_].begin.store(0, std::memory_order_release);
        munmap(bytes_, mappedSize_);
        close(fd_);
        mappedSize_ = 0;
        fd_ = -1;
        slot_ = -1;
    }
    buffer_.reset(buffer);
    bytes_ = buffer;
}

CMovieImage& CMovieImage::operator=(CMovieImage&& other) noexcept {
    if (this == &other) return *this;
    reset();
    bytes_ = std::exchange(other.bytes_, nullptr);
    buffer_ = std::move(other.buffer_);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    fd_ = std::exchange(other.fd_, -1);
    slot_ = std::exchange(other.slot_, -1);
    return *this;
}

bool CMovieImage::Map(int fd, size_t size) {
    reset();
    if (!mappingAllowed.load() || size < kSmallestMapped) return false;
    const int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return false;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, kept, 0);
    if (mapped == MAP_FAILED) {
        close(kept);
        return false;
    }
    const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mapped);
    const int slot = TakeSlot(begin, (begin + size + pageSize - 1) & ~(pageSize - 1));
    if (slot < 0) {  // more movies mapped at once than the guard holds
        munmap(mapped, size);
        close(kept);
        return false;
    }
    madvise(mapped, size, MADV_SEQUENTIAL);
    bytes_ = static_cast<uint8_t*>(mapped);
    mappedSize_ = size;
    fd_ = kept;
    slot_ = slot;
    return true;
}

bool CMovieImage::Lost() const {
    if (mappedSize_ == 0) return false;
    if (guarded[slot_].lost.load(std::memory_order_acquire)) return true;
    // A shrink whose pages were never touched since, or one inside the last
    // page (whose tail then reads as zeros without a fault).
    struct stat info {};
    return fstat(fd_, &info) != 0 || static_cast<uint64_t>(info.st_size) < mappedSize_;
}
