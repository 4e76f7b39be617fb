// The POSIX system calls of the file system behind one seam, where tests inject failures.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string_view>

namespace nodalyx {

/// The system calls through which the POSIX host layer opens, reads, writes and replaces
/// files: one seam where a test can make any one of them fail with a chosen errno, as fmt
/// mocks its POSIX calls, or act in between (another process writing a file). Queries (the
/// one-call open of a whole path, the look-up of a name, directory listings, lock queries) do
/// not pass through it: their failure only sends the search another way.
class SystemCalls {
public:
    /// Asked before every call with the call's name; a non-zero errno makes that call fail.
    using FaultInjector = std::function<int(std::string_view call)>;

    void setFaultInjector(FaultInjector injector) { injector_ = std::move(injector); }

    /// openat(2) of a name in a directory (its descriptor, or AT_FDCWD).
    int openAt(int directory, const char* name, int flags, mode_t mode = 0);
    int fstat(int fd, struct stat* st);
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
    ssize_t write(int fd, const void* buffer, size_t count);
    /// Creates a new file of the given name in a directory, never through a link, for writing
    /// only, with mode 0600 (O_CREAT | O_EXCL | O_NOFOLLOW).
    int createNew(int directory, const char* name);
    int close(int fd);
    /// Renames a name in a directory over another name in it.
    int renameAt(int directory, const char* from, const char* to);
    /// Swaps two names of a directory atomically where the system can (Linux); -1 with EINVAL
    /// elsewhere.
    int exchangeAt(int directory, const char* a, const char* b);

private:
    bool faked(std::string_view call);
    FaultInjector injector_;
};

/// Swaps two names of a directory atomically, past any fault injector: for undoing a
/// replacement.
int swapNamesAt(int directory, const char* a, const char* b);

}  // namespace nodalyx
