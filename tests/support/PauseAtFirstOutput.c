/* Preloaded into a program under test (LD_PRELOAD), this stops the program
 * when it creates its first output file, the hidden ".sonfex-*.tmp" beside a
 * sound, until the test lets it go: the test can then act on the movie in
 * the middle of its extraction, at a known point, without any timing.
 *
 * The handshake goes through two FIFOs the test makes and names in the
 * environment: the program writes one byte into SONFEX_TEST_REACHED once it
 * is there, then waits for one byte from SONFEX_TEST_GO. Without them the
 * program runs as it would. SONFEX_TEST_PAUSE_IN, when set, names a part of
 * the path the output must have (its folder); SONFEX_TEST_PAUSE_AFTER lets
 * that many such outputs go first. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*OpenFunction)(const char*, int, ...);

static int paused = 0;
static int seen = 0;

static OpenFunction RealOpen(const char* name) { return (OpenFunction)dlsym(RTLD_NEXT, name); }

static void PauseOnce(const char* path) {
    const char* reached = getenv("SONFEX_TEST_REACHED");
    const char* go = getenv("SONFEX_TEST_GO");
    const char* within = getenv("SONFEX_TEST_PAUSE_IN");
    const char* after = getenv("SONFEX_TEST_PAUSE_AFTER");
    if (!reached || !go || !strstr(path, "/.sonfex-") || (within && !strstr(path, within))) return;
    if (after && __atomic_fetch_add(&seen, 1, __ATOMIC_SEQ_CST) < atoi(after)) return;
    if (__atomic_exchange_n(&paused, 1, __ATOMIC_SEQ_CST)) return;
    const OpenFunction open = RealOpen("open");
    char byte = 'r';
    int fd = open(reached, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (write(fd, &byte, 1) != 1) _exit(125);
        close(fd);
    }
    fd = open(go, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (read(fd, &byte, 1) != 1) _exit(125);
        close(fd);
    }
}

static int Forward(const char* name, const char* path, int flags, va_list rest) {
    PauseOnce(path);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    return RealOpen(name)(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = Forward("open", path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = Forward("open64", path, flags, rest);
    va_end(rest);
    return fd;
}
