/*
 * Wraps the system's file calls so that each can be made to fail on request and most are run again
 * when a signal interrupts them. The usual wrapper hands retried() a lambda that asks faked()
 * first and makes the real call only when no error was injected. Both paths report failure as -1
 * with errno, so a caller handles them alike. Apart from the injector no state is kept between
 * calls.
 */
#include "host/system_calls_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/openat2.h>
#endif

#include <cerrno>
#include <cstdint>

#include "host/file_descriptor_posix.h"

namespace nodalyx {

namespace {

/// Runs `call` again while it is interrupted by a signal: an interrupted call has done
/// nothing yet.
template <typename Call>
auto retried(Call call) {
    for (;;) {
        auto result = call();
        // errno counts only after a negative result, since a successful call may leave an old
        // EINTR in it. Because most callers ask faked() inside `call`, an injected EINTR also
        // comes round again and the injector is asked anew.
        if (result >= 0 || errno != EINTR) return result;
    }
}

}  // namespace

bool SystemCalls::faked(std::string_view call) {
    if (!injector_) return false;
    int error = injector_(call);
    if (error == 0) return false;
    errno = error;
    return true;
}

int SystemCalls::openWhole(int directory, const char* path, int flags) {
#if defined(__linux__) && defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    // Refuses a link in every component of the path, where O_NOFOLLOW alone looks only at the last
    // one.
    how.resolve = RESOLVE_NO_SYMLINKS;
    return retried([&] {
        return faked("openWhole")
                   ? -1
                   : static_cast<int>(::syscall(SYS_openat2, directory, path, &how, sizeof how));
    });
#else
    (void)directory;
    (void)path;
    (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

int SystemCalls::openAt(int directory, const char* name, int flags, mode_t mode) {
    return retried(
        [&] { return faked("open") ? -1 : ::openat(directory, name, flags | O_CLOEXEC, mode); });
}

int SystemCalls::fstat(int fd, struct stat* st) {
    return retried([&] { return faked("fstat") ? -1 : ::fstat(fd, st); });
}

int SystemCalls::lstatAt(int directory, const char* name, struct stat* st) {
    return retried([&] {
        return faked("fstatat") ? -1 : ::fstatat(directory, name, st, AT_SYMLINK_NOFOLLOW);
    });
}

int SystemCalls::readLink(int link, std::string& text) {
    // A result that fills the buffer cannot be told from a cut one. For a text of 300 bytes the
    // first read gives 256 of 256, the buffer grows to 512, and the second read gives 300, the
    // final size. On -1 `text` holds only buffer contents.
    text.resize(256);
    for (;;) {
        ssize_t n = retried([&] {
            return faked("readlink") ? -1 : ::readlinkat(link, "", text.data(), text.size());
        });
        if (n < 0) return -1;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return 0;
        }
        text.resize(text.size() * 2);  // the text may have been cut: read it whole
    }
}

int SystemCalls::listNames(int directory, std::vector<std::string>& names) {
    if (faked("list")) return -1;
    // Opening "." makes a separate open directory with its own read position, so the caller's
    // descriptor is neither advanced here nor closed by closedir().
    int fd = retried([&] { return ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return -1;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        // A failed fdopendir() leaves `fd` to be closed here, and its errno is kept because
        // close() may overwrite it.
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // readdir() returns null both at the end and on an error, and only errno, cleared beforehand,
    // tells which. After an error the names already read stay in `names`, which is added to and
    // not emptied first.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0 ? 0 : -1;
}

int SystemCalls::accessAt(int fd, int mode) {
    return retried([&] {
        return faked("access") ? -1 : ::faccessat(fd, "", mode, AT_EACCESS | AT_EMPTY_PATH);
    });
}

int SystemCalls::lockQuery(int fd, short type, off_t start, off_t length, bool& locked) {
    struct flock query {};
    query.l_whence = SEEK_SET;
    query.l_start = start;
    query.l_len = length;
    // Asked once for both queries below and outside retried(), so an injected EINTR is returned as
    // a failure here.
    if (faked("lock")) return -1;
#ifdef F_OFD_GETLK
    query.l_type = type;
    if (retried([&] { return ::fcntl(fd, F_OFD_GETLK, &query); }) == 0) {
        locked = query.l_type != F_UNLCK;
        return 0;
    }
#endif
    // Any failure of the first query leads here, not just a system without it. The fields are
    // filled in again because fcntl() also writes its answer into `query`.
    query.l_type = type;
    query.l_pid = 0;
    if (retried([&] { return ::fcntl(fd, F_GETLK, &query); }) != 0) return -1;
    locked = query.l_type != F_UNLCK;
    return 0;
}

ssize_t SystemCalls::pread(int fd, void* buffer, size_t count, off_t offset) {
    return retried([&] { return faked("pread") ? -1 : ::pread(fd, buffer, count, offset); });
}

// May write fewer bytes than `count`; that is returned as success, and only an interrupted call
// that wrote nothing is repeated.
ssize_t SystemCalls::write(int fd, const void* buffer, size_t count) {
    return retried([&] { return faked("write") ? -1 : ::write(fd, buffer, count); });
}

int SystemCalls::createNew(int directory, const char* name, mode_t mode) {
    // O_EXCL makes a name that is taken fail with EEXIST, the errno on which createTemporary()
    // goes on to another name.
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    return retried([&] { return faked("create") ? -1 : ::openat(directory, name, flags, mode); });
}

int SystemCalls::fchown(int fd, uid_t owner, gid_t group) {
    return retried([&] { return faked("fchown") ? -1 : ::fchown(fd, owner, group); });
}

int SystemCalls::fchmod(int fd, mode_t mode) {
    return retried([&] { return faked("fchmod") ? -1 : ::fchmod(fd, mode); });
}

int SystemCalls::close(int fd) {
    // Never again on EINTR: the descriptor is gone whatever close says.
    if (faked("close")) {
        ::close(fd);
        return -1;
    }
    return ::close(fd);
}

int SystemCalls::unlinkAt(int directory, const char* name) {
    return retried([&] { return faked("unlink") ? -1 : ::unlinkat(directory, name, 0); });
}

int SystemCalls::renameAt(int directory, const char* from, const char* to) {
    return retried(
        [&] { return faked("rename") ? -1 : ::renameat(directory, from, directory, to); });
}

int SystemCalls::exchangeAt(int directory, const char* a, const char* b) {
    return retried([&] { return faked("exchange") ? -1 : swapNamesAt(directory, a, b); });
}

int swapNamesAt(int directory, const char* a, const char* b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    // Both names must exist, or the call fails and neither changes. It is made once; the retry and
    // the injector are added by exchangeAt().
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
