/* SPDX-License-Identifier: MIT */
/* Runs a command and writes to OUTPUT what one run of it cost:
 * "WALL_NS CPU_NS PEAK_KIB PRIVATE_DIRTY_KIB", its wall time from the start
 * to its exit, the processor time of all its threads, and its peak RSS and
 * private dirty memory as they stand when it exits.
 *   measure OUTPUT COMMAND [ARG...]
 * The command is traced (ptrace) for its exit alone and stopped there, the
 * last moment its memory is whole: after every destructor and atexit handler,
 * with every thread's stack still mapped. Nothing is loaded into it, so the
 * memory is the command's own, with whatever preload library its environment
 * names. Exits with the command's status, 2 when nothing could be measured. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The number after `key` on its line of /proc/PID/`file`, or -1. */
static long field(pid_t pid, const char* file, const char* key) {
    char path[64], line[256];
    long value = -1;
    snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, file);
    FILE* stream = fopen(path, "r");
    while (stream != NULL && value < 0 && fgets(line, sizeof line, stream) != NULL)
        if (strncmp(line, key, strlen(key)) == 0 && sscanf(line + strlen(key), "%ld", &value) != 1)
            value = -1;
    if (stream != NULL)
        fclose(stream);
    return value;
}

static long long nanoseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: measure OUTPUT COMMAND [ARG...]\n", stderr);
        return 2;
    }
    const long long start = nanoseconds();
    const pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    const int exited = SIGTRAP | PTRACE_EVENT_EXIT << 8;
    int status = 0;
    long long wall = 0;
    long peak = -1, dirty = -1;
    struct rusage usage = {0};
    if (child > 0 && waitpid(child, &status, 0) == child && WIFSTOPPED(status))
        ptrace(PTRACE_SETOPTIONS, child, NULL, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    while (child > 0 && WIFSTOPPED(status)) {
        if (status >> 8 == exited) {
            wall = nanoseconds() - start;
            peak = field(child, "status", "VmHWM:");
            dirty = field(child, "smaps_rollup", "Private_Dirty:");
        }
        /* The exec's stop and the exit's are the tracer's; any other stop is a
         * signal, which the command is given. */
        const int signal = status >> 8 == SIGTRAP || status >> 8 == exited ? 0 : WSTOPSIG(status);
        if (ptrace(PTRACE_CONT, child, NULL, signal) != 0 ||
            wait4(child, &status, 0, &usage) != child)
            break;
    }
    const long long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
    FILE* output = peak > 0 && dirty > 0 && (WIFEXITED(status) || WIFSIGNALED(status))
                       ? fopen(argv[1], "w")
                       : NULL;
    if (output == NULL || fprintf(output, "%lld %lld %ld %ld\n", wall, cpu, peak, dirty) < 0 ||
        fclose(output) != 0) {
        fprintf(stderr, "measure: %s: no measure taken at its exit\n", argv[2]);
        return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
