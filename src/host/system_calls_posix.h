// The POSIX system calls of the file system behind one seam, where tests inject failures.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string_view>

namespace nodalyx {

/// The system calls through which the POSIX host layer opens, reads, writes and replaces
/// files: one seam where a test can make any one of them fail with a chosen errno, as fmt
/// mocks its POSIX calls. Queries (stat, directory listings) do not pass through it.
class SystemCalls {
public:
    /// Asked before every call with the call's name; a non-zero errno makes that call fail.
    using FaultInjector = std::function<int(std::string_view call)>;

    void setFaultInjector(FaultInjector injector) { injector_ = std::move(injector); }

    int open(const char* path, int flags, mode_t mode = 0);
    int fstat(int fd, struct stat* st);
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
    ssize_t write(int fd, const void* buffer, size_t count);
    int mkstemp(char* pattern);
    int close(int fd);
    int rename(const char* from, const char* to);
    /// Swaps two names atomically where the system can (Linux); -1 with EINVAL elsewhere.
    int exchange(const char* a, const char* b);

private:
    bool faked(std::string_view call);
    FaultInjector injector_;
};

/// Swaps two names atomically, past any fault injector: for undoing a replacement.
int swapNames(const char* a, const char* b);

}  // namespace nodalyx
