/* The floor of a nodalyx run: only the unavoidable work. It opens and reads every input file
 * named before "--" and writes one file for each "PATH SIZE" pair after it.
 *   floor INPUT... -- OUTPUT SIZE [OUTPUT SIZE]
 */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    char buffer[4096];
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0) return 1;
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
    }
    memset(buffer, ' ', sizeof buffer);
    for (++i; i + 1 < argc; i += 2) {
        long size = atol(argv[i + 1]);
        int fd = open(argv[i], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return 1;
        while (size > 0) {
            long n = size < (long)sizeof buffer ? size : (long)sizeof buffer;
            if (write(fd, buffer, (size_t)n) != n) return 1;
            size -= n;
        }
        close(fd);
    }
    return 0;
}
