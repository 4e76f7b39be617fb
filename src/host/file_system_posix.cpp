#include "host/file_system_posix.h"
#include "host/file_system.h"
#include "host/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "host/host_errors_posix.h"
#include "host/path_text.h"
#include "host/system_calls_posix.h"

namespace nodalyx {

namespace {

constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
/// The most a record file reads ahead of its records' use.
constexpr std::size_t maxReadAhead = std::size_t{1} << 20;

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
    refuse(errc::permissionDenied, what, written, host, "another program has locked these bytes");
}

/// A text file read in blocks. Locks are asked about over the bytes the reader says it has
/// consumed; one question over the whole block read answers for every line inside it when
/// nothing there is locked.
class PosixTextFile : public TextFile {
public:
    /// Both paths are kept in the file itself, as a file is opened for every node.
    PosixTextFile(SystemCalls& sys, int fd, std::string_view host, std::string_view written)
        : sys_(sys), fd_(fd), paths_(host.size() + written.size()), hostSize_(host.size()) {
        std::copy(written.begin(), written.end(),
                  std::copy(host.begin(), host.end(), paths_.data()));
    }
    std::size_t read(std::span<char> out) override {
        ssize_t n;
        do {
            n = sys_.pread(fd_.get(), out.data(), out.size(), static_cast<off_t>(offset_));
        } while (n < 0 && errno == EINTR);
        if (n < 0) fail(errno, "reading", pathAsWritten(), std::string(hostPath()));
        auto count = static_cast<std::size_t>(n);
        blockStart_ = offset_;
        blockEnd_ = offset_ + count;
        blockFree_ = unknown;
        offset_ += count;
        return count;
    }
    void checkLocks(std::uint64_t offset, std::uint64_t length) override {
        if (length == 0) return;
        bool insideBlock = offset >= blockStart_ && offset + length <= blockEnd_;
        if (insideBlock && blockFree_ == unknown) {
            blockFree_ = conflictingLock(fd_.get(), F_RDLCK, blockStart_, blockEnd_ - blockStart_)
                             ? no
                             : yes;
        }
        if (insideBlock && blockFree_ == yes) return;
        if (conflictingLock(fd_.get(), F_RDLCK, offset, length)) {
            failLocked("reading", pathAsWritten(), std::string(hostPath()));
        }
    }
    std::string_view pathAsWritten() const override { return paths_.view().substr(hostSize_); }
    std::string_view hostPath() const override { return paths_.view().substr(0, hostSize_); }

private:
    enum Known { unknown, yes, no };
    SystemCalls& sys_;
    FileDescriptor fd_;
    PathText paths_;  ///< the host path, then the path as written
    std::size_t hostSize_;
    std::uint64_t offset_ = 0;
    std::uint64_t blockStart_ = 0;
    std::uint64_t blockEnd_ = 0;
    Known blockFree_ = unknown;
};

/// Part of a record file read ahead of its records' use: read at once, asked about locks once.
struct ReadAheadSpan {
    std::uint64_t start = 0;  ///< where in the file it begins
    std::size_t length = 0;   ///< how many bytes it covers
    std::size_t at = 0;       ///< where in the read-ahead bytes it is
    std::size_t got = 0;      ///< how many were read: fewer at the end of the file
    int error = 0;            ///< the errno of a failed read, reported with each record's read
    bool lockFree = false;    ///< no lock refuses reading any of the bytes got
};

/// The spans that hold the records of `length` bytes at `offsets`: records at most one record
/// apart share a span, so that a read never takes in much more than the records asked for.
std::vector<ReadAheadSpan> spansOf(std::span<const std::uint64_t> offsets, std::size_t length) {
    std::vector<std::uint64_t> starts(offsets.begin(), offsets.end());
    std::sort(starts.begin(), starts.end());
    std::vector<ReadAheadSpan> spans;
    std::size_t total = 0;
    for (std::uint64_t start : starts) {
        if (total >= maxReadAhead) break;  // the records after these are read one by one
        if (!spans.empty() && start <= spans.back().start + spans.back().length + length) {
            ReadAheadSpan& last = spans.back();
            const std::size_t end = static_cast<std::size_t>(start - last.start) + length;
            total += end > last.length ? end - last.length : 0;
            last.length = std::max(last.length, end);
        } else {
            spans.push_back({start, length, total});
            total += length;
        }
    }
    return spans;
}

class PosixRecordFile : public RecordFile {
public:
    PosixRecordFile(SystemCalls& sys, int fd, std::string written, std::string host)
        : sys_(sys), fd_(fd), written_(std::move(written)), host_(std::move(host)) {}
    void read(std::uint64_t offset, std::span<unsigned char> out) override {
        if (const ReadAheadSpan* span = spanHolding(offset, out.size())) {
            serve(*span, offset, out);
            return;
        }
        std::size_t got = 0;
        if (int error = readFully(offset, out.data(), out.size(), got); error != 0) {
            fail(error, "reading", written_, host_);
        }
        if (conflictingLock(fd_.get(), F_RDLCK, offset, got)) {
            failLocked("reading", written_, host_);
        }
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0);
    }
    void readAhead(std::span<const std::uint64_t> offsets, std::size_t length) override {
        spans_ = spansOf(offsets, length);
        if (spans_.empty()) return;
        bytes_ = std::make_unique_for_overwrite<unsigned char[]>(spans_.back().at +
                                                                 spans_.back().length);
        for (ReadAheadSpan& span : spans_)
            fill(span);
    }

private:
    /// Reads `length` bytes at `offset` into `into`, fewer at the end of the file, counting
    /// them in `got`; 0, or the errno of a failed read.
    int readFully(std::uint64_t offset, unsigned char* into, std::size_t length, std::size_t& got) {
        while (got < length) {
            ssize_t n =
                sys_.pread(fd_.get(), into + got, length - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return 0;
    }
    void fill(ReadAheadSpan& span) {
        span.error = readFully(span.start, bytes_.get() + span.at, span.length, span.got);
        if (span.error == 0) {
            span.lockFree = !conflictingLock(fd_.get(), F_RDLCK, span.start, span.got);
        }
    }
    const ReadAheadSpan* spanHolding(std::uint64_t offset, std::size_t length) const {
        for (const ReadAheadSpan& span : spans_) {
            if (offset >= span.start && offset - span.start + length <= span.length) return &span;
        }
        return nullptr;
    }
    /// A record's read from a span read ahead: what a read of its own would have given.
    void serve(const ReadAheadSpan& span, std::uint64_t offset, std::span<unsigned char> out) {
        if (span.error != 0) fail(span.error, "reading", written_, host_);
        const auto within = static_cast<std::size_t>(offset - span.start);
        const std::size_t got = span.got > within ? std::min(out.size(), span.got - within) : 0;
        std::copy_n(bytes_.get() + span.at + within, got, out.begin());
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0);
        if (!span.lockFree && conflictingLock(fd_.get(), F_RDLCK, offset, got)) {
            failLocked("reading", written_, host_);
        }
    }

    SystemCalls& sys_;
    FileDescriptor fd_;
    std::string written_;
    std::string host_;
    std::vector<ReadAheadSpan> spans_;
    std::unique_ptr<unsigned char[]> bytes_;
};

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

/// A name for a temporary file: ".nodalyx-" and six letters or digits.
std::string temporaryName() {
    static std::uint64_t state = 0;
    if (state == 0) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        state = static_cast<std::uint64_t>(now.tv_nsec) ^
                (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                (static_cast<std::uint64_t>(::getpid()) << 40) ^ 0x9E3779B97F4A7C15ull;
    }
    state += 0x9E3779B97F4A7C15ull;  // splitmix64
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".nodalyx-";
    for (int i = 0; i < 6; ++i, z /= 62)
        name += letters[z % 62];
    return name;
}

}  // namespace

PosixFileSystem::PosixFileSystem(DriveMap drives) : drives_(std::move(drives)) {}

unsigned PosixFileSystem::newFileMode() {
    if (newFileMode_ < 0) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        newFileMode_ = static_cast<int>(0666 & ~mask);
    }
    return static_cast<unsigned>(newFileMode_);
}

namespace {

/// A path on a drive with no host directory: "path not found", saying how to map the drive.
[[noreturn]] void refuseUnmappedDrive(std::string_view dosPath, std::string_view what,
                                      char letter) {
    const std::string drive{letter, ':'};
    throw RunError(errc::pathNotFound, std::string(what) + " " + std::string(dosPath) + ": drive " +
                                           drive + " is not mapped; set NODALYX_DRIVE_" + letter +
                                           " to the host directory that holds drive " + drive);
}

}  // namespace

HostPathPlan PosixFileSystem::planOf(std::string_view dosPath, std::string_view what) const {
    HostPathPlan plan = planHostPath(dosPath, drives_);
    if (!plan.unmappedDrive.empty()) refuseUnmappedDrive(dosPath, what, plan.unmappedDrive[0]);
    return plan;
}

std::string PosixFileSystem::hostPathOf(std::string_view dosPath, std::string_view what) {
    return walker_.hostText(planOf(dosPath, what));
}

bool PosixFileSystem::findOrdinaryFile(std::string_view path, std::string* whyNot) {
    auto notFound = [&](std::string reason) {
        if (whyNot != nullptr) *whyNot = std::move(reason);
        return false;
    };
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        return notFound("looking for " + std::string(path) + ": the name ends in a separator");
    }
    Found found;
    try {
        found = walker_.walk(planOf(path, "looking for"), true, {"looking for", path});
    } catch (const RunError& error) {
        // A refused link or an unlistable folder: the file is there to be opened, and the
        // open says why it cannot be read.
        if (error.code() == errc::permissionDenied || error.code() == errc::pathFileAccessError) {
            return true;
        }
        return notFound(std::string(error.detail()));
    }
    std::string where = operationText("looking for", path, found.host);
    if (!found.exists) return notFound(where + ": " + reasonOf(ENOENT));
    if (!S_ISREG(found.st.st_mode)) return notFound(where + ": not an ordinary file");
    if (found.name.starts_with('.')) return notFound(where + ": the file is hidden");
    return true;
}

int PosixFileSystem::openForReading(std::string_view written, std::string& host,
                                    bool createMissing) {
    HostPathStart start = startOfHostPath(written, drives_);
    if (!start.mapped) refuseUnmappedDrive(written, "opening", start.drive);
    WalkPurpose purpose{"opening", written};
    PathText names(start.rest.size());  // never longer than the rest
    names.shorten(joinNames(start.rest, names.data()));
    int fd = walker_.openWhole(start.base, names.view(), readFlags, purpose, host);
    if (fd < 0) fd = openByWalking(planOf(written, "opening"), written, host, createMissing);
    return ordinaryFile(fd, written, host);
}

int PosixFileSystem::openByWalking(const HostPathPlan& plan, std::string_view written,
                                   std::string& host, bool createMissing) {
    WalkPurpose purpose{"opening", written};
    Found found = walker_.walk(plan, true, purpose);
    host = found.host;
    int folder = found.folder->fd.get();
    int fd = -1;
    if (!found.exists && createMissing) {
        fd = sys_.openAt(folder, found.name.c_str(),
                         readFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode());
        if (fd < 0 && errno != EEXIST) {
            // A folder with no room for another entry: "too many files", as DOS says.
            if (errno == ENOSPC) {
                refuse(errc::tooManyFiles, "creating", written, host, reasonOf(ENOSPC));
            }
            fail(errno, "creating", written, host);
        }
    } else if (!found.exists) {
        fail(ENOENT, "opening", written, host);
    }
    if (fd < 0) fd = sys_.openAt(folder, found.name.c_str(), readFlags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) fail(errno, "opening", written, host);
    return fd;
}

int PosixFileSystem::ordinaryFile(int fd, std::string_view written, const std::string& host) {
    FileDescriptor guard(fd);
    struct stat st {};
    if (sys_.fstat(fd, &st) != 0) fail(errno, "opening", written, host);
    if (!S_ISREG(st.st_mode))
        refuse(errc::pathFileAccessError, "opening", written, host, "not an ordinary file");
    return guard.release();
}

std::unique_ptr<TextFile> PosixFileSystem::openTextFile(std::string_view path) {
    openedHost_.clear();
    int fd = openForReading(path, openedHost_, false);
    return std::make_unique<PosixTextFile>(sys_, fd, openedHost_, path);
}

std::unique_ptr<RecordFile> PosixFileSystem::openRecordFile(std::string_view path) {
    std::string host;
    int fd = openForReading(path, host, true);
    return std::make_unique<PosixRecordFile>(sys_, fd, std::string(path), std::move(host));
}

void PosixFileSystem::replaceFiles(std::span<const FileContents> files) {
    std::vector<HostPathPlan> plans;
    for (const FileContents& file : files)
        plans.push_back(planOf(file.path, "writing"));
    replaceAll(files, plans, true);
}

void PosixFileSystem::replaceHostFiles(std::span<const FileContents> files) {
    std::vector<HostPathPlan> plans;
    for (const FileContents& file : files)
        plans.push_back(planHostFilePath(file.path));
    replaceAll(files, plans, false);
}

void PosixFileSystem::removeStaleTemporaries(std::span<const std::string> dosPaths,
                                             std::span<const std::string> hostPaths) {
    auto sweep = [&](HostPathPlan plan, std::string_view written, bool matchCase) {
        try {
            // The folder itself, not the file: a name there needs no search for this.
            if (!plan.components.empty()) plan.components.back() = ".";
            Found found = walker_.walk(plan, matchCase, {"tidying beside", written});
            walker_.removeStaleTemporaries(*found.folder, {"tidying beside", written});
        } catch (const RunError&) {
            // A folder that cannot be reached or listed: writing there reports it.
        }
    };
    for (const std::string& path : dosPaths) {
        HostPathPlan plan = planHostPath(path, drives_);
        if (plan.unmappedDrive.empty()) sweep(plan, path, true);
    }
    for (const std::string& path : hostPaths)
        sweep(planHostFilePath(path), path, false);
}

PosixFileSystem::Replacement PosixFileSystem::prepare(const FileContents& file,
                                                      const HostPathPlan& plan, bool matchCase) {
    Found found = walker_.walk(plan, matchCase, {"writing", file.path});
    Replacement r;
    r.folder = found.folder;
    r.target = found.name;
    r.host = found.host;
    r.targetExisted = found.exists;
    int folder = r.folder->fd.get();
    if (found.exists) {
        const struct stat& st = found.st;
        auto refused = [&](const char* reason) {
            refuse(errc::pathFileAccessError, "writing", file.path, r.host, reason);
        };
        if (S_ISDIR(st.st_mode)) refused("a directory has the file's name");
        if (!S_ISREG(st.st_mode)) refused("not an ordinary file");
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) refused("the file is read-only");
        FileDescriptor fd(sys_.openAt(folder, r.target.c_str(),
                                      O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
        if (fd.get() < 0) fail(errno, "writing", file.path, r.host);
        auto span =
            std::max<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), file.bytes.size());
        if (conflictingLock(fd.get(), F_WRLCK, 0, span)) failLocked("writing", file.path, r.host);
    }
    FileDescriptor fd;
    for (int attempt = 0; fd.get() < 0; ++attempt) {
        std::string name = temporaryName();
        fd = FileDescriptor(sys_.createNew(folder, name.c_str()));
        if (fd.get() >= 0) {
            r.temporary = name;
            r.pending = PendingTemporary(folder, name.c_str());
        } else if (errno != EEXIST || attempt == 100) {
            fail(errno, "writing", file.path, r.host);
        }
    }
    try {
        writeAll(sys_, fd.get(), file.bytes, file.path, r.host);
        if (found.exists) {
            // The BBS may run as another user than the one running the update.
            (void)::fchown(fd.get(), found.st.st_uid, found.st.st_gid);
        }
        mode_t mode = found.exists ? (found.st.st_mode & 07777) : newFileMode();
        (void)::fchmod(fd.get(), mode);
        struct stat mine {};
        if (sys_.fstat(fd.get(), &mine) != 0) fail(errno, "writing", file.path, r.host);
        r.device = mine.st_dev;
        r.inode = mine.st_ino;
        if (sys_.close(fd.release()) != 0) fail(errno, "writing", file.path, r.host);
    } catch (...) {
        ::unlinkat(folder, r.temporary.c_str(), 0);
        throw;
    }
    return r;
}

void PosixFileSystem::replaceAll(std::span<const FileContents> files,
                                 const std::vector<HostPathPlan>& plans, bool matchCase) {
    std::vector<Replacement> ready;
    ready.reserve(files.size());
    auto removeTemporaries = [&] {
        for (Replacement& r : ready) {
            if (!r.temporary.empty()) ::unlinkat(r.folder->fd.get(), r.temporary.c_str(), 0);
            r.pending = PendingTemporary();
        }
    };
    try {
        for (std::size_t i = 0; i < files.size(); ++i)
            ready.push_back(prepare(files[i], plans[i], matchCase));
    } catch (...) {
        removeTemporaries();
        throw;
    }
    // The termination signals wait while the files go in place, and while they are put back.
    TerminationSignalsHeld held;
    std::size_t replaced = 0;
    try {
        for (; replaced < ready.size(); ++replaced)
            putInPlace(ready[replaced], files[replaced]);
    } catch (...) {
        for (std::size_t i = 0; i < replaced; ++i)
            takeBack(ready[i]);
        removeTemporaries();
        throw;
    }
    removeTemporaries();  // the exchanged ones now hold the old contents
}

/// Moves a finished temporary file over its target. An existing target is swapped with it
/// where the system can, so that the old contents stay at hand until every file is in place.
void PosixFileSystem::putInPlace(Replacement& r, const FileContents& file) {
    int folder = r.folder->fd.get();
    if (r.targetExisted && sys_.exchangeAt(folder, r.temporary.c_str(), r.target.c_str()) == 0) {
        r.exchanged = true;
        return;
    }
    if (r.targetExisted && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        fail(errno, "replacing", file.path, r.host);
    }
    if (sys_.renameAt(folder, r.temporary.c_str(), r.target.c_str()) != 0) {
        fail(errno, "replacing", file.path, r.host);
    }
    r.temporary.clear();
    r.pending = PendingTemporary();
}

/// Undoes putInPlace after a later file failed: swaps the old contents back, or removes a
/// file that did not exist before; but only while the target still is the file this run put
/// there (another run may have replaced it since).
void PosixFileSystem::takeBack(Replacement& r) {
    int folder = r.folder->fd.get();
    struct stat now {};
    if (::fstatat(folder, r.target.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (now.st_dev != r.device || now.st_ino != r.inode) return;
    if (r.exchanged) {
        if (swapNamesAt(folder, r.temporary.c_str(), r.target.c_str()) == 0) r.exchanged = false;
    } else if (!r.targetExisted) {
        ::unlinkat(folder, r.target.c_str(), 0);
    }
}

std::unique_ptr<FileSystem> makeHostFileSystem() {
    return std::make_unique<PosixFileSystem>(
        DriveMap::fromEnvironment(environmentVariables("NODALYX_")));
}

}  // namespace nodalyx
