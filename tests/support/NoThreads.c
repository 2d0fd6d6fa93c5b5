/* Preloaded into a program under test (LD_PRELOAD), this makes every new
 * thread fail to start, as a system out of memory or threads would: the test
 * sees what the program does without the threads it would like. */

#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument) {
    (void)thread;
    (void)attributes;
    (void)body;
    (void)argument;
    return EAGAIN;
}
