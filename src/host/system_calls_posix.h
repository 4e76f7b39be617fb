// The POSIX system calls of the file system behind one seam, where tests inject failures.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nodalyx {

/// Every system call through which the POSIX host layer finds, opens, reads, writes and
/// replaces files: one seam where a test can make any one of them fail with a chosen errno, as
/// fmt mocks its POSIX calls, or act in between (another process swapping two names). Each
/// call is named for the injector by the name in its comment.
class SystemCalls {
public:
    /// Asked before every call with the call's name; a non-zero errno makes that call fail.
    using FaultInjector = std::function<int(std::string_view call)>;

    void setFaultInjector(FaultInjector injector) { injector_ = std::move(injector); }

    /// "openWhole": openat2(2) of a path below a folder that refuses to pass through any
    /// link, with O_NOFOLLOW and O_CLOEXEC added. -1 with ENOSYS where the system has no such
    /// call.
    int openWhole(int directory, const char* path, int flags);
    /// "open": openat(2) of a name in a directory (its descriptor, or AT_FDCWD), O_CLOEXEC
    /// added.
    int openAt(int directory, const char* name, int flags, mode_t mode = 0);
    /// "fstat"
    int fstat(int fd, struct stat* st);
    /// "fstatat": fstatat(2) of a name in a directory, never following a link.
    int lstatAt(int directory, const char* name, struct stat* st);
    /// "readlink": the text of the link that `link` (opened with O_PATH | O_NOFOLLOW) is.
    int readLink(int link, std::string& text);
    /// "list": every name in the open directory but "." and "..", in the order the system
    /// gives them.
    int listNames(int directory, std::vector<std::string>& names);
    /// "access": whether this process, by its effective user and groups, may access the
    /// object open at `fd` (O_PATH will do) in the way `mode` says (W_OK, X_OK):
    /// faccessat(2) with AT_EACCESS | AT_EMPTY_PATH. 0, or -1.
    int accessAt(int fd, int mode);
    /// "lock": whether another process holds a lock of a kind that conflicts with `type`
    /// (F_RDLCK or F_WRLCK) over the bytes asked about: F_OFD_GETLK, else F_GETLK. 0 and
    /// `locked` set, or -1.
    int lockQuery(int fd, short type, off_t start, off_t length, bool& locked);
    /// "pread"
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset);
    /// "write"
    ssize_t write(int fd, const void* buffer, size_t count);
    /// "create": a new file of the given name in a directory, never through a link, for
    /// writing only (O_CREAT | O_EXCL | O_NOFOLLOW), with the permission bits `mode`.
    int createNew(int directory, const char* name, mode_t mode);
    /// "fchown"
    int fchown(int fd, uid_t owner, gid_t group);
    /// "fchmod"
    int fchmod(int fd, mode_t mode);
    /// "close": the descriptor is gone even when it fails, as after a real failed close.
    int close(int fd);
    /// "unlink": removes a name (not a folder) from a directory.
    int unlinkAt(int directory, const char* name);
    /// "rename": renames a name in a directory over another name in it.
    int renameAt(int directory, const char* from, const char* to);
    /// "exchange": swaps two names of a directory atomically where the system can (Linux);
    /// -1 with EINVAL elsewhere.
    int exchangeAt(int directory, const char* a, const char* b);

private:
    bool faked(std::string_view call);
    FaultInjector injector_;
};

/// Swaps two names of a directory atomically, past any fault injector: for undoing a
/// replacement.
int swapNamesAt(int directory, const char* a, const char* b);

}  // namespace nodalyx
