#include "host/system_calls_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace nodalyx {

bool SystemCalls::faked(std::string_view call) {
    if (!injector_) return false;
    int error = injector_(call);
    if (error == 0) return false;
    errno = error;
    return true;
}

int SystemCalls::open(const char* path, int flags, mode_t mode) {
    return faked("open") ? -1 : ::open(path, flags, mode);
}

int SystemCalls::fstat(int fd, struct stat* st) {
    return faked("fstat") ? -1 : ::fstat(fd, st);
}

ssize_t SystemCalls::pread(int fd, void* buffer, size_t count, off_t offset) {
    return faked("pread") ? -1 : ::pread(fd, buffer, count, offset);
}

ssize_t SystemCalls::write(int fd, const void* buffer, size_t count) {
    return faked("write") ? -1 : ::write(fd, buffer, count);
}

int SystemCalls::mkstemp(char* pattern) {
    return faked("mkstemp") ? -1 : ::mkstemp(pattern);
}

int SystemCalls::close(int fd) {
    if (faked("close")) {
        ::close(fd);  // the descriptor is gone either way, as after a real failed close
        return -1;
    }
    return ::close(fd);
}

int SystemCalls::rename(const char* from, const char* to) {
    return faked("rename") ? -1 : ::rename(from, to);
}

int SystemCalls::exchange(const char* a, const char* b) {
    return faked("exchange") ? -1 : swapNames(a, b);
}

int swapNames(const char* a, const char* b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
#else
    (void)a;
    (void)b;
    errno = EINVAL;
    return -1;
#endif
}

}  // namespace nodalyx
