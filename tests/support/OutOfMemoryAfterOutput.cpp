// Preloaded into a program under test (LD_PRELOAD), this makes memory run
// out at a chosen moment: once a file of a given name has taken its name
// (by rename or link, as every output of the program does when it is whole),
// the N-th allocation through operator new that follows fails, once, as it
// fails when memory is gone. A test can so make memory run out just after a
// movie's last sound was written, wherever the program then is, without
// knowing its code; stepping N through 1, 2, 3, ... it meets every
// allocation from there on.
//
//   SONFEX_TEST_FAIL_AFTER  the end of the name that arms it ("/m_003.wav")
//   SONFEX_TEST_FAIL_AT     which allocation after it fails (1 is the first)
//   SONFEX_TEST_FIRED       a file made when an allocation has been failed
//
// Without them the program runs as it would.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<bool> fired{false};
std::atomic<long> allocations{0};

bool EndsWith(const char* text, const char* end) {
    const size_t length = std::strlen(text), endLength = std::strlen(end);
    return endLength > 0 && length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

void Published(int result, const char* name) {
    const char* after = std::getenv("SONFEX_TEST_FAIL_AFTER");
    if (result != 0 || !after || !name || !EndsWith(name, after)) return;
    allocations.store(0);
    armed.store(true);
}

// Whether this allocation is the one to fail.
bool FailThisOne() {
    if (!armed.load() || fired.load()) return false;
    const char* at = std::getenv("SONFEX_TEST_FAIL_AT");
    if (!at || allocations.fetch_add(1) + 1 != std::atol(at) || fired.exchange(true)) return false;
    if (const char* mark = std::getenv("SONFEX_TEST_FIRED")) {
        const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
    return true;
}

void* Allocate(size_t size) {
    if (FailThisOne()) return nullptr;
    return std::malloc(size != 0 ? size : 1);
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void* operator new(size_t size) {
    void* memory = Allocate(size);
    if (!memory) throw std::bad_alloc();
    return memory;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }

extern "C" {

int rename(const char* from, const char* to) {
    const int result = Real<int (*)(const char*, const char*)>("rename")(from, to);
    Published(result, to);
    return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    const int result = Real<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
    Published(result, to);
    return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    const int result =
        Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromFolder, from, toFolder, to, flags);
    Published(result, to);
    return result;
}

int link(const char* from, const char* to) {
    const int result = Real<int (*)(const char*, const char*)>("link")(from, to);
    Published(result, to);
    return result;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    const int result = Real<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from, toFolder, to, flags);
    Published(result, to);
    return result;
}

}  // extern "C"
