/* Runs two commands alternately and compares them: the median wall time of each, their
 * ratio over the pairs with the middle half of the pairs' ratios, and the peak resident
 * memory of the first.
 * Each command runs in its own folder, so that each side works on its own copy of a board.
 *   runner RUNS DIR_A COMMAND_A... -- DIR_B COMMAND_B...
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double runOnce(const char* dir, char** argv, long* maxRssKiB) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir) != 0) _exit(126);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "runner: %s failed (status %d)\n", argv[0], status);
        exit(1);
    }
    if (usage.ru_maxrss > *maxRssKiB) *maxRssKiB = usage.ru_maxrss;
    return (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) / 1e3;
}

static int compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* values, int n) {
    qsort(values, (size_t)n, sizeof *values, compare);
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int main(int argc, char** argv) {
    if (argc < 7) {
        fprintf(stderr, "usage: runner RUNS DIR_A COMMAND_A... -- DIR_B COMMAND_B...\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    const char* dirA = argv[2];
    char** a = argv + 3;
    char** b = a;
    while (*b && strcmp(*b, "--") != 0)
        ++b;
    if (!*b || !b[1]) return 2;
    *b++ = NULL;
    const char* dirB = *b++;
    double* timesA = calloc((size_t)runs, sizeof(double));
    double* timesB = calloc((size_t)runs, sizeof(double));
    double* ratios = calloc((size_t)runs, sizeof(double));
    long rssA = 0, rssB = 0;
    for (int i = 0; i < runs; ++i) {
        /* ABBA order, so that neither side always runs with a warmer cache */
        if (i % 2 == 0) {
            timesA[i] = runOnce(dirA, a, &rssA);
            timesB[i] = runOnce(dirB, b, &rssB);
        } else {
            timesB[i] = runOnce(dirB, b, &rssB);
            timesA[i] = runOnce(dirA, a, &rssA);
        }
        ratios[i] = timesA[i] / timesB[i];
    }
    double ratio = median(ratios, runs); /* sorts the ratios */
    double low = ratios[runs / 4], high = ratios[(3 * runs) / 4];
    printf("runs: %d of each, alternating\n", runs);
    printf("median time: %s %.0f us, %s %.0f us\n", a[0], median(timesA, runs), b[0],
           median(timesB, runs));
    printf("median ratio %s / %s: %.3f (middle half of the pairs %.3f to %.3f)\n", a[0], b[0],
           ratio, low, high);
    printf("peak resident memory of %s: %ld KiB (%.2f MiB)\n", a[0], rssA, rssA / 1024.0);
    return 0;
}
