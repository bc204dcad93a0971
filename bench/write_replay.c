/* SPDX-License-Identifier: MIT */
/* Writes a report to standard output as vornik writes it, one write(2) a
 * line, ROUNDS times, and writes to OUTPUT the median time in nanoseconds
 * that one round's writes took, and the writes a round makes: what the
 * report's writes cost into whatever standard output is, apart from the
 * run that forms them. A file is emptied between rounds, as a fresh `>`
 * would leave it, outside the time taken.
 *   write_replay OUTPUT REPORT ROUNDS > SINK */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static long long nanoseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static int ascending(const void* a, const void* b) {
    const long long x = *(const long long*)a, y = *(const long long*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    static char report[1 << 22];
    static long long rounds[1000];
    const int count = argc == 4 ? atoi(argv[3]) : 0;
    FILE* input = argc == 4 ? fopen(argv[2], "rb") : NULL;
    const size_t size = input != NULL ? fread(report, 1, sizeof report, input) : 0;
    if (count < 1 || count > (int)(sizeof rounds / sizeof *rounds) || input == NULL ||
        size == sizeof report || fclose(input) != 0) {
        fputs("usage: write_replay OUTPUT REPORT ROUNDS > SINK, a report under 4 MiB, "
              "1 to 1000 rounds\n",
              stderr);
        return 2;
    }
    struct stat sink;
    const int file = fstat(STDOUT_FILENO, &sink) == 0 && S_ISREG(sink.st_mode);
    int writes = 0;
    for (int round = 0; round < count; ++round) {
        if (file && (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0))
            return 1;
        writes = 0;
        const long long start = nanoseconds();
        for (const char* line = report; line < report + size; ++writes) {
            const char* end = memchr(line, '\n', (size_t)(report + size - line));
            const size_t length =
                end != NULL ? (size_t)(end + 1 - line) : (size_t)(report + size - line);
            if (write(STDOUT_FILENO, line, length) != (ssize_t)length)
                return 1;
            line += length;
        }
        rounds[round] = nanoseconds() - start;
    }
    qsort(rounds, (size_t)count, sizeof *rounds, ascending);
    FILE* output = fopen(argv[1], "w");
    if (output == NULL || fprintf(output, "%lld %d\n", rounds[count / 2], writes) < 0 ||
        fclose(output) != 0)
        return 1;
    return 0;
}
