/* The floor of one nodalyx run: only the work the rules make unavoidable, as cheaply as the
 * system allows. Each input is opened with its exact name and checked to be an ordinary file;
 * every range read is one read and one lock query over exactly those bytes. The configuration
 * is read whole, the who's-online records of every node in one read, the user record of each
 * node's caller by its offset, lines 1 and 2 of each node's DOOR.SYS. Both display files are
 * written to new temporary files beside their targets and put in place as nodalyx does: the
 * owner and mode of the old file kept, swapped with it (or renamed over it), the old removed.
 *   floor CONFIG WHOSON USERS NODES DOOR.SYS... -- OUTPUT SIZE OUTPUT SIZE
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[1 << 16];

static int openInput(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) exit(1);
    return fd;
}

static void askLock(int fd, off_t start, off_t length) {
    if (length == 0) return;
    struct flock query = {0};
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    query.l_start = start;
    query.l_len = length;
    if (fcntl(fd, F_OFD_GETLK, &query) != 0 || query.l_type != F_UNLCK) exit(1);
}

static ssize_t readRange(int fd, char* out, size_t size, off_t offset) {
    ssize_t n = pread(fd, out, size, offset);
    if (n < 0) exit(1);
    askLock(fd, offset, n);
    return n;
}

static void writeOutput(const char* path, long size) {
    char folder[4096], temporary[4096 + 32];
    const char* slash = strrchr(path, '/');
    snprintf(folder, sizeof folder, "%.*s", slash ? (int)(slash - path) : 1, slash ? path : ".");
    snprintf(temporary, sizeof temporary, "%s/.nodalyx-%06d", folder, (int)(getpid() % 1000000));
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) exit(1);
    memset(buffer, ' ', sizeof buffer);
    for (long left = size; left > 0;) {
        long n = left < (long)sizeof buffer ? left : (long)sizeof buffer;
        if (write(fd, buffer, (size_t)n) != n) exit(1);
        left -= n;
    }
    struct stat old;
    int existed = stat(path, &old) == 0;
    if (existed) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) { /* as nodalyx: kept where allowed */
        }
        fchmod(fd, old.st_mode & 07777);
    } else {
        fchmod(fd, 0644);
    }
    if (close(fd) != 0) exit(1);
    if (existed && renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_EXCHANGE) == 0) {
        unlink(temporary);
    } else if (rename(temporary, path) != 0) {
        exit(1);
    }
}

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    int config = openInput(argv[1]);
    for (off_t at = 0;;) {
        ssize_t n = readRange(config, buffer, sizeof buffer, at);
        if (n == 0) break;
        at += n;
    }
    close(config);

    int nodes = atoi(argv[4]);
    static unsigned char records[99 * 6];
    int whoson = openInput(argv[2]);
    ssize_t got = readRange(whoson, (char*)records, (size_t)nodes * 6, 0);
    close(whoson);

    int users = openInput(argv[3]);
    char record[315];
    for (int n = 0; n < nodes; ++n) {
        int index = n * 6 + 1 < got ? (short)(records[n * 6] | records[n * 6 + 1] << 8) : 0;
        if (index >= 0) readRange(users, record, sizeof record, (off_t)index * 315);
    }
    close(users);

    int i = 5;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        int door = openInput(argv[i]);
        ssize_t n = pread(door, buffer, 4096, 0);
        if (n < 0) exit(1);
        int lines = 0;
        ssize_t end = 0;
        while (end < n && lines < 2) {
            if (buffer[end++] == '\r') {
                ++lines;
                if (end < n && buffer[end] == '\n') ++end;
            }
        }
        askLock(door, 0, end);
        close(door);
    }
    for (++i; i + 1 < argc; i += 2)
        writeOutput(argv[i], atol(argv[i + 1]));
    return 0;
}
