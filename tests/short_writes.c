// SPDX-License-Identifier: MIT
// Standard output that takes a few bytes a write, as a pty or a socket with a
// small buffer does while its reader is behind: run with LD_PRELOAD, every
// write to descriptor 1 writes at most three bytes and says so.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>
#include <unistd.h>

ssize_t write(int fd, const void* buffer, size_t count) {
    static ssize_t (*next)(int, const void*, size_t);
    if (!next) {
        // ISO C has no cast from an object pointer to a function pointer.
        void* symbol = dlsym(RTLD_NEXT, "write");
        memcpy(&next, &symbol, sizeof next);
    }
    if (fd == STDOUT_FILENO && count > 3)
        count = 3;
    return next(fd, buffer, count);
}
