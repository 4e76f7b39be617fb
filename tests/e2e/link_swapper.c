/* A BBS account racing nodalyx: makes NAME in DIR a symbolic link to FIRST and NAME.swap one
 * to SECOND, then swaps the two names with renameat2(RENAME_EXCHANGE) as fast as it can, so
 * that NAME points now to one target, now to the other. Where the file system refuses the
 * exchange, NAME is turned around with plain renames instead: a new link to the other target
 * made under a temporary name and renamed over NAME. NAME never goes missing either way.
 * Runs until SIGTERM or SIGINT, then prints how many times NAME changed and how.
 *   link_swapper [--renames] DIR NAME FIRST SECOND
 * --renames uses the plain renames even where the exchange works.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static volatile sig_atomic_t stopping = 0;

static void stop(int signal_number) {
    (void)signal_number;
    stopping = 1;
}

static void die(const char* what, const char* name) {
    fprintf(stderr, "link_swapper: %s %s: %s\n", what, name, strerror(errno));
    exit(1);
}

/* Makes NAME in the folder a link to TARGET, replacing what is there. */
static void linkAs(int folder, const char* name, const char* target, const char* temporary) {
    unlinkat(folder, temporary, 0);
    if (symlinkat(target, folder, temporary) != 0) die("making the link", temporary);
    if (renameat(folder, temporary, folder, name) != 0) die("renaming over", name);
}

int main(int argc, char** argv) {
    int renames = argc > 1 && strcmp(argv[1], "--renames") == 0;
    if (argc != 5 + renames) {
        fprintf(stderr, "usage: link_swapper [--renames] DIR NAME FIRST SECOND\n");
        return 2;
    }
    const char* dir = argv[1 + renames];
    const char* name = argv[2 + renames];
    const char* targets[2] = {argv[3 + renames], argv[4 + renames]};
    char spare[4096];
    char temporary[4096];
    snprintf(spare, sizeof spare, "%s.swap", name);
    snprintf(temporary, sizeof temporary, "%s.new", name);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    int folder = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) die("opening", dir);
    linkAs(folder, name, targets[0], temporary);
    linkAs(folder, spare, targets[1], temporary);

    unsigned long changes = 0;
    int exchanging = !renames;
    int next = 1; /* the target NAME points to after the next plain rename */
    while (!stopping) {
        if (exchanging) {
            if (renameat2(folder, name, folder, spare, RENAME_EXCHANGE) == 0) {
                ++changes;
                continue;
            }
            if (changes > 0 || (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
                die("exchanging", name);
            exchanging = 0;
        }
        linkAs(folder, name, targets[next], temporary);
        next = 1 - next;
        ++changes;
    }
    printf("%lu changes by %s\n", changes, exchanging ? "exchanges" : "plain renames");
    return 0;
}
