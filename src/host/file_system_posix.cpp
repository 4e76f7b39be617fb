#include "host/file_system_posix.h"
#include "host/file_system.h"
#include "host/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/run_error.h"
#include "host/system_calls_posix.h"

namespace nodalyx {

namespace {

std::string reasonOf(int error) {
    return std::generic_category().message(error);
}

std::string operationText(std::string_view what, std::string_view written,
                          const std::string& host) {
    return std::string(what) + " " + std::string(written) + " (host path " + host + ")";
}

std::string parentDirectory(const std::string& host) {
    std::size_t cut = host.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : host.substr(0, cut);
}

bool isDirectory(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// The run-time error code for a failed system call on `host`.
int codeForError(int error, const std::string& host) {
    switch (error) {
        case ENOENT:
            return isDirectory(parentDirectory(host)) ? errc::fileNotFound : errc::pathNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return errc::pathNotFound;
        case ENOSPC:
        case EDQUOT:
            return errc::diskFull;
        case EMFILE:
        case ENFILE:
            return errc::tooManyFiles;
        case EAGAIN:
            return errc::permissionDenied;
        case EIO:
            return errc::deviceIoError;
        default:
            return errc::pathFileAccessError;
    }
}

[[noreturn]] void fail(int error, std::string_view what, std::string_view written,
                       const std::string& host) {
    throw RunError(codeForError(error, host),
                   operationText(what, written, host) + ": " + reasonOf(error));
}

/// Owns a file descriptor and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

/// Whether another process holds a lock over exactly these bytes that conflicts with reading
/// (`lockType` F_RDLCK) or with writing (F_WRLCK). Locks elsewhere in the file do not count:
/// emulators keep marker locks far past the end of a file to record share modes.
bool conflictingLock(int fd, short lockType, std::uint64_t start, std::uint64_t length) {
    if (length == 0) return false;  // a length of 0 would ask about the whole rest of the file
    struct flock query {};
    query.l_type = lockType;
    query.l_whence = SEEK_SET;
    query.l_start = static_cast<off_t>(start);
    query.l_len = static_cast<off_t>(length);
#ifdef F_OFD_GETLK
    if (::fcntl(fd, F_OFD_GETLK, &query) == 0) return query.l_type != F_UNLCK;
    query.l_type = lockType;
#endif
    if (::fcntl(fd, F_GETLK, &query) != 0) return false;
    return query.l_type != F_UNLCK;
}

[[noreturn]] void failLocked(std::string_view what, std::string_view written,
                             const std::string& host) {
    throw RunError(errc::permissionDenied,
                   operationText(what, written, host) + ": another program has locked these bytes");
}

/// Opens an existing ordinary file for reading without waiting on it.
int openForReading(SystemCalls& sys, std::string_view written, const std::string& host) {
    int fd = sys.open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) fail(errno, "opening", written, host);
    FileDescriptor guard(fd);
    struct stat st {};
    if (sys.fstat(fd, &st) != 0) fail(errno, "opening", written, host);
    if (!S_ISREG(st.st_mode)) {
        throw RunError(errc::pathFileAccessError,
                       operationText("opening", written, host) + ": not an ordinary file");
    }
    return guard.release();
}

class PosixTextFile : public TextFile {
public:
    PosixTextFile(SystemCalls& sys, int fd, std::string written, std::string host)
        : sys_(sys), fd_(fd), written_(std::move(written)), host_(std::move(host)) {}
    std::size_t read(std::span<char> out) override {
        ssize_t n;
        do {
            n = sys_.pread(fd_.get(), out.data(), out.size(), static_cast<off_t>(offset_));
        } while (n < 0 && errno == EINTR);
        if (n < 0) fail(errno, "reading", written_, host_);
        auto count = static_cast<std::size_t>(n);
        if (conflictingLock(fd_.get(), F_RDLCK, offset_, count)) {
            failLocked("reading", written_, host_);
        }
        offset_ += count;
        return count;
    }
    const std::string& hostPath() const override { return host_; }

private:
    SystemCalls& sys_;
    FileDescriptor fd_;
    std::string written_;
    std::string host_;
    std::uint64_t offset_ = 0;
};

class PosixRecordFile : public RecordFile {
public:
    PosixRecordFile(SystemCalls& sys, int fd, std::string written, std::string host)
        : sys_(sys), fd_(fd), written_(std::move(written)), host_(std::move(host)) {}
    void read(std::uint64_t offset, std::span<unsigned char> out) override {
        std::size_t got = 0;
        while (got < out.size()) {
            ssize_t n = sys_.pread(fd_.get(), out.data() + got, out.size() - got,
                                   static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno, "reading", written_, host_);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (conflictingLock(fd_.get(), F_RDLCK, offset, got)) {
            failLocked("reading", written_, host_);
        }
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0);
    }

private:
    SystemCalls& sys_;
    FileDescriptor fd_;
    std::string written_;
    std::string host_;
};

/// The entry of `directory` that matches `name` without regard to case, the first in byte
/// order when several do; empty when none does.
std::string findIgnoringCase(const std::string& directory, const std::string& name) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view candidate = entry->d_name;
        if (sameNameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
            best = candidate;
        }
    }
    ::closedir(dir);
    return best;
}

std::string join(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string lastName(const std::string& host) {
    std::size_t cut = host.rfind('/');
    return cut == std::string::npos ? host : host.substr(cut + 1);
}

struct TargetState {
    bool exists = false;
    struct stat st {};
};

/// A display file that is a symbolic link is replaced where the link points, so the link stays.
std::string throughLinks(const std::string& host) {
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return host;
    char* real = ::realpath(host.c_str(), nullptr);
    if (real == nullptr) return host;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

/// Refuses a target that a plain rewrite in place would not be allowed to write either.
TargetState checkTarget(SystemCalls& sys, std::string_view written, const std::string& host,
                        std::size_t size) {
    TargetState state;
    if (::stat(host.c_str(), &state.st) != 0) {
        if (errno != ENOENT) fail(errno, "writing", written, host);
        if (!isDirectory(parentDirectory(host))) fail(ENOENT, "writing", written, host);
        return state;
    }
    state.exists = true;
    auto refuse = [&](const char* reason) {
        throw RunError(errc::pathFileAccessError, operationText("writing", written, host) + reason);
    };
    if (S_ISDIR(state.st.st_mode)) refuse(": a directory has the file's name");
    if (!S_ISREG(state.st.st_mode)) refuse(": not an ordinary file");
    if ((state.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) refuse(": the file is read-only");
    FileDescriptor fd(sys.open(host.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) fail(errno, "writing", written, host);
    auto span = std::max<std::uint64_t>(static_cast<std::uint64_t>(state.st.st_size), size);
    if (conflictingLock(fd.get(), F_WRLCK, 0, span)) failLocked("writing", written, host);
    return state;
}

void writeAll(SystemCalls& sys, int fd, const std::string& bytes, std::string_view written,
              const std::string& host) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = sys.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, "writing", written, host);
        done += static_cast<std::size_t>(n);
    }
}

/// Writes the new contents to a hidden temporary file in the target's directory.
std::string writeTemporary(SystemCalls& sys, const FileContents& file, const std::string& host,
                           const TargetState& target, unsigned newFileMode) {
    std::string pattern = join(parentDirectory(host), ".nodalyx-XXXXXX");
    FileDescriptor fd(sys.mkstemp(pattern.data()));
    if (fd.get() < 0) fail(errno, "writing", file.path, host);
    try {
        writeAll(sys, fd.get(), file.bytes, file.path, host);
        if (target.exists) {
            // The BBS may run as another user than the one running the update.
            (void)::fchown(fd.get(), target.st.st_uid, target.st.st_gid);
        }
        mode_t mode = target.exists ? (target.st.st_mode & 07777) : newFileMode;
        (void)::fchmod(fd.get(), mode);
        if (sys.close(fd.release()) != 0) fail(errno, "writing", file.path, host);
    } catch (...) {
        ::unlink(pattern.c_str());
        throw;
    }
    return pattern;
}

}  // namespace

PosixFileSystem::PosixFileSystem(DriveMap drives) : drives_(std::move(drives)) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    newFileMode_ = 0666 & ~mask;
}

std::string PosixFileSystem::hostPathOf(std::string_view dosPath, std::string_view what) const {
    HostPathPlan plan = planHostPath(dosPath, drives_);
    if (!plan.unmappedDrive.empty()) {
        std::string letter = plan.unmappedDrive.substr(0, 1);
        throw RunError(errc::pathNotFound,
                       std::string(what) + " " + std::string(dosPath) + ": drive " +
                           plan.unmappedDrive + " is not mapped; set NODALYX_DRIVE_" + letter +
                           " to the host directory that holds drive " + plan.unmappedDrive);
    }
    std::string host = plan.base;
    for (const std::string& component : plan.components) {
        std::string exact = join(host, component);
        struct stat st {};
        if (::lstat(exact.c_str(), &st) == 0) {
            host = std::move(exact);
            continue;
        }
        std::string match = findIgnoringCase(host, component);
        host = join(host, match.empty() ? component : match);
    }
    return host.empty() ? "." : host;
}

bool PosixFileSystem::findOrdinaryFile(std::string_view path, std::string* whyNot) {
    auto notFound = [&](std::string reason) {
        if (whyNot != nullptr) *whyNot = std::move(reason);
        return false;
    };
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        return notFound("looking for " + std::string(path) + ": the name ends in a separator");
    }
    std::string host;
    try {
        host = hostPathOf(path, "looking for");
    } catch (const RunError& error) {
        return notFound(std::string(error.detail()));
    }
    std::string where = operationText("looking for", path, host);
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return notFound(where + ": " + reasonOf(errno));
    if (!S_ISREG(st.st_mode)) return notFound(where + ": not an ordinary file");
    if (lastName(host).starts_with('.')) return notFound(where + ": the file is hidden");
    return true;
}

std::unique_ptr<TextFile> PosixFileSystem::openTextFile(std::string_view path) {
    std::string host = hostPathOf(path, "opening");
    int fd = openForReading(sys_, path, host);
    return std::make_unique<PosixTextFile>(sys_, fd, std::string(path), std::move(host));
}

std::unique_ptr<RecordFile> PosixFileSystem::openRecordFile(std::string_view path) {
    std::string host = hostPathOf(path, "opening");
    int created = sys_.open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode_);
    if (created >= 0) {
        ::close(created);
    } else if (errno != EEXIST) {
        int error = errno;
        // A directory with no room for another entry: "too many files", as DOS reports it.
        if (error == ENOSPC) {
            throw RunError(errc::tooManyFiles,
                           operationText("creating", path, host) + ": " + reasonOf(error));
        }
        fail(error, "creating", path, host);
    }
    int fd = openForReading(sys_, path, host);
    return std::make_unique<PosixRecordFile>(sys_, fd, std::string(path), std::move(host));
}

void PosixFileSystem::replaceFiles(std::span<const FileContents> files) {
    std::vector<std::string> hosts;
    for (const FileContents& file : files)
        hosts.push_back(hostPathOf(file.path, "writing"));
    replaceAt(files, hosts);
}

void PosixFileSystem::replaceHostFiles(std::span<const FileContents> files) {
    std::vector<std::string> hosts;
    for (const FileContents& file : files)
        hosts.push_back(file.path);
    replaceAt(files, hosts);
}

void PosixFileSystem::replaceAt(std::span<const FileContents> files,
                                const std::vector<std::string>& hosts) {
    std::vector<Replacement> ready;
    std::size_t replaced = 0;
    try {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const FileContents& file = files[i];
            std::string host = throughLinks(hosts[i]);
            TargetState target = checkTarget(sys_, file.path, host, file.bytes.size());
            ready.push_back({host, writeTemporary(sys_, file, host, target, newFileMode_), false,
                             target.exists});
        }
        for (; replaced < ready.size(); ++replaced)
            putInPlace(ready[replaced], files[replaced]);
    } catch (...) {
        // Put back what was already replaced, then remove every temporary file.
        for (std::size_t i = 0; i < replaced; ++i)
            takeBack(ready[i]);
        for (const Replacement& r : ready) {
            if (!r.temporary.empty()) ::unlink(r.temporary.c_str());
        }
        throw;
    }
    for (const Replacement& r : ready) {
        if (r.exchanged) ::unlink(r.temporary.c_str());  // it now holds the old contents
    }
}

/// Moves a finished temporary file over its target. An existing target is swapped with it
/// where the system can, so that the old contents stay at hand until every file is in place.
void PosixFileSystem::putInPlace(Replacement& r, const FileContents& file) {
    if (r.targetExisted && sys_.exchange(r.temporary.c_str(), r.target.c_str()) == 0) {
        r.exchanged = true;
        return;
    }
    if (r.targetExisted && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        fail(errno, "replacing", file.path, r.target);
    }
    if (sys_.rename(r.temporary.c_str(), r.target.c_str()) != 0) {
        fail(errno, "replacing", file.path, r.target);
    }
    r.temporary.clear();
}

/// Undoes putInPlace after a later file failed: swaps the old contents back, or removes a
/// file that did not exist before.
void PosixFileSystem::takeBack(Replacement& r) {
    if (r.exchanged) {
        if (swapNames(r.temporary.c_str(), r.target.c_str()) == 0) r.exchanged = false;
    } else if (!r.targetExisted) {
        ::unlink(r.target.c_str());
    }
}

std::unique_ptr<FileSystem> makeHostFileSystem() {
    return std::make_unique<PosixFileSystem>(
        DriveMap::fromEnvironment(environmentVariables("NODALYX_")));
}

}  // namespace nodalyx
