#include "host/system_calls_posix.h"

#include <fcntl.h>
#include <stdio.h>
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

int SystemCalls::openAt(int directory, const char* name, int flags, mode_t mode) {
    return faked("open") ? -1 : ::openat(directory, name, flags, mode);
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

int SystemCalls::createNew(int directory, const char* name) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    return faked("create") ? -1 : ::openat(directory, name, flags, 0600);
}

int SystemCalls::close(int fd) {
    if (faked("close")) {
        ::close(fd);  // the descriptor is gone either way, as after a real failed close
        return -1;
    }
    return ::close(fd);
}

int SystemCalls::renameAt(int directory, const char* from, const char* to) {
    return faked("rename") ? -1 : ::renameat(directory, from, directory, to);
}

int SystemCalls::exchangeAt(int directory, const char* a, const char* b) {
    return faked("exchange") ? -1 : swapNamesAt(directory, a, b);
}

int swapNamesAt(int directory, const char* a, const char* b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    return ::renameat2(directory, a, directory, b, RENAME_EXCHANGE);
#else
    (void)directory;
    (void)a;
    (void)b;
    errno = EINVAL;
    return -1;
#endif
}

}  // namespace nodalyx
