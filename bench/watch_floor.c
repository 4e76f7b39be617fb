/* The floor of a rebuild of every node of a board: only the work the rules make unavoidable,
 * done as cheaply as the system allows. It reads each input once (the configuration whole,
 * the who's-online records in one read, the user records by offset, lines 1 and 2 of each
 * DOOR.SYS), asking once about locks over each range it reads, and writes every node's two
 * display files the way nodalyx puts a file in place: a new temporary file beside it, given the
 * old file's owner and mode, swapped with the old file (renamed into place where there is none)
 * and the old file removed.
 *   watch_floor CONFIG WHOSON USERS NODES PLAIN_SIZE COLOUR_SIZE DISPLAY_DIR DOOR.SYS...
 * Display files are DISPLAY_DIR/sfnodN.bbs and .clr for N from 1 to NODES.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[1 << 16];

static void fail(const char* what) {
    perror(what);
    exit(1);
}

/* Another process's lock over the bytes read would refuse the read. */
static void askAboutLocks(int fd, off_t start, off_t length) {
    struct flock query = {0};
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    query.l_start = start;
    query.l_len = length;
    if (fcntl(fd, F_OFD_GETLK, &query) != 0 || query.l_type != F_UNLCK) fail("lock");
}

/* Opens an ordinary file for reading. */
static int openInput(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) fail(path);
    return fd;
}

/* Reads up to `size` bytes from the start of the file in one read, lock asked over them. */
static ssize_t readStart(const char* path, size_t size) {
    int fd = openInput(path);
    ssize_t n = pread(fd, buffer, size, 0);
    if (n < 0) fail(path);
    askAboutLocks(fd, 0, n);
    close(fd);
    return n;
}

static void replace(int dir, const char* name, const char* bytes, size_t size) {
    struct stat target;
    int existed = fstatat(dir, name, &target, AT_SYMLINK_NOFOLLOW) == 0;
    char temporary[] = ".floor-XXXXXX";
    int fd = mkostemp(temporary, O_CLOEXEC); /* in the display folder, the working directory */
    if (fd < 0) fail("temporary");
    if (write(fd, bytes, size) != (ssize_t)size) fail("write");
    if (existed) {
        if (fchown(fd, target.st_uid, target.st_gid) != 0) fail("fchown");
        if (fchmod(fd, target.st_mode & 07777) != 0) fail("fchmod");
    }
    if (close(fd) != 0) fail("close");
    /* An existing file is swapped with the new one, as nodalyx does, and the old one removed. */
    if (existed && renameat2(dir, temporary, dir, name, RENAME_EXCHANGE) == 0) {
        if (unlinkat(dir, temporary, 0) != 0) fail("unlink");
        return;
    }
    if (renameat(dir, temporary, dir, name) != 0) fail("rename");
}

int main(int argc, char** argv) {
    if (argc < 8) {
        fprintf(stderr, "usage: watch_floor CONFIG WHOSON USERS NODES PLAIN COLOUR DIR DOOR...\n");
        return 2;
    }
    int nodes = atoi(argv[4]);
    size_t plainSize = (size_t)atol(argv[5]);
    size_t colourSize = (size_t)atol(argv[6]);
    if (argc != 8 + nodes) return 2;

    readStart(argv[1], sizeof buffer);
    readStart(argv[2], (size_t)nodes * 6);
    int users = openInput(argv[3]);
    for (int n = 0; n < nodes; ++n) {
        off_t offset = (off_t)n * 315;
        ssize_t got = pread(users, buffer, 315, offset);
        if (got < 0) fail("users");
        askAboutLocks(users, offset, got);
    }
    close(users);
    for (int n = 0; n < nodes; ++n) {
        /* Lines 1 and 2 of a DOOR.SYS lie within its first 4 KB. */
        ssize_t got = readStart(argv[8 + n], 4096);
        const char* end = memchr(buffer, '\n', (size_t)got);
        if (end == NULL || memchr(end + 1, '\n', (size_t)(buffer + got - end - 1)) == NULL) {
            fail("DOOR.SYS");
        }
    }

    char* plain = malloc(plainSize);
    char* colour = malloc(colourSize);
    if (plain == NULL || colour == NULL) fail("memory");
    memset(plain, ' ', plainSize);
    memset(colour, ' ', colourSize);
    if (chdir(argv[7]) != 0) fail(argv[7]);
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) fail(argv[7]);
    char name[32];
    for (int n = 1; n <= nodes; ++n) {
        snprintf(name, sizeof name, "sfnod%d.bbs", n);
        replace(dir, name, plain, plainSize);
        snprintf(name, sizeof name, "sfnod%d.clr", n);
        replace(dir, name, colour, colourSize);
    }
    return 0;
}
