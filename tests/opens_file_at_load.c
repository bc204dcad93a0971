// SPDX-License-Identifier: MIT
// A library that opens a file as it loads, as libfaketime and umockdev's
// preload may: run with LD_PRELOAD, its constructor creates the file named by
// OPENS_FILE_AT_LOAD and keeps it open, taking the lowest free descriptor.
// It also interposes fcntl, and aborts on a call made before its constructor
// ran, as an interposer that sets itself up as it loads could not serve one.
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

static int loaded;

__attribute__((constructor)) static void openFileAtLoad(void) {
    loaded = 1;
    const char* path = getenv("OPENS_FILE_AT_LOAD");
    if (path)
        (void)open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
}

int fcntl(int fd, int command, ...) {
    if (!loaded)
        abort();
    va_list arguments;
    va_start(arguments, command);
    long argument = va_arg(arguments, long);
    va_end(arguments);
    return (int)syscall(SYS_fcntl, fd, command, argument);
}
