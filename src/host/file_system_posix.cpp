#include "host/file_system_posix.h"
#include "host/file_system.h"
#include "host/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "host/host_errors_posix.h"
#include "host/open_files_posix.h"
#include "host/temporary_files_posix.h"

namespace nodalyx {

namespace {

constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
constexpr mode_t permissionBits = 0777;  // never set-user-ID, set-group-ID or sticky

/// A path on a drive with no host directory: "path not found", saying how to map the drive.
[[noreturn]] void refuseUnmappedDrive(std::string_view dosPath, std::string_view what,
                                      char letter) {
    const std::string drive{letter, ':'};
    throw RunError(errc::pathNotFound, std::string(what) + " " + std::string(dosPath) + ": drive " +
                                           drive + " is not mapped; set NODALYX_DRIVE_" + letter +
                                           " to the host directory that holds drive " + drive);
}

void writeAll(SystemCalls& sys, int fd, const std::string& bytes, std::string_view written,
              const std::string& host) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = sys.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) fail(errno, "writing", written, host);
        done += static_cast<std::size_t>(n);
    }
}

/// Gives the new file the old one's owner and group. The BBS may run as another user than
/// the one running the update, and only root may give a file away; then the group alone is
/// kept, which the system allows where the user belongs to it.
void keepOwner(SystemCalls& sys, int fd, const struct stat& old) {
    if (sys.fchown(fd, old.st_uid, old.st_gid) == 0) return;
    (void)sys.fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

bool sameFile(const struct stat& a, dev_t device, ino_t inode) {
    return a.st_dev == device && a.st_ino == inode;
}

/// Refuses what no replacement goes in place of: a directory, anything but an ordinary file,
/// a file nobody may write.
void refuseUnreplaceable(const struct stat& st, std::string_view written, const std::string& host) {
    auto refused = [&](const char* reason) {
        refuse(errc::pathFileAccessError, "writing", written, host, reason);
    };
    if (S_ISDIR(st.st_mode)) refused("a directory has the file's name");
    if (!S_ISREG(st.st_mode)) refused("not an ordinary file");
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) refused("the file is read-only");
}

/// The bytes of an existing file whose locks a replacement asks about: all it holds now and
/// all it will hold.
std::uint64_t lockSpan(const struct stat& st, std::uint64_t length) {
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), length);
}

}  // namespace

PosixFileSystem::PosixFileSystem(DriveMap drives) : drives_(std::move(drives)) {}

mode_t PosixFileSystem::newFileMode() {
    if (newFileMode_ < 0) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        newFileMode_ = static_cast<int>(0666 & ~mask);
    }
    return static_cast<mode_t>(newFileMode_);
}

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
    Reached found;
    try {
        found = walker_.open(planOf(path, "looking for"), true, O_PATH, {"looking for", path});
    } catch (const RunError& error) {
        // A refused link or an unlistable folder: the file is there to be opened, and the
        // open says why it cannot be read.
        if (error.code() == errc::permissionDenied || error.code() == errc::pathFileAccessError) {
            return true;
        }
        return notFound(std::string(error.detail()));
    }
    std::string where = operationText("looking for", path, found.host);
    if (!found.exists()) return notFound(where + ": " + reasonOf(ENOENT));
    if (!S_ISREG(found.st.st_mode)) return notFound(where + ": not an ordinary file");
    if (found.name.starts_with('.')) return notFound(where + ": the file is hidden");
    return true;
}

int PosixFileSystem::openForReading(std::string_view written, std::string& host,
                                    bool createMissing) {
    const HostPathPlan plan = planOf(written, "opening");
    FileDescriptor fd(walker_.openQuickly(plan, readFlags, {"opening", written}, host));
    if (fd.get() < 0) return openByWalking(plan, written, host, createMissing);
    struct stat st {};
    if (sys_.fstat(fd.get(), &st) != 0) fail(errno, "opening", written, host);
    if (!S_ISREG(st.st_mode)) {
        refuse(errc::pathFileAccessError, "opening", written, host, "not an ordinary file");
    }
    return fd.release();
}

int PosixFileSystem::openByWalking(const HostPathPlan& plan, std::string_view written,
                                   std::string& host, bool createMissing) {
    const WalkPurpose purpose{"opening", written};
    for (int attempt = 0;; ++attempt) {
        Reached found = walker_.open(plan, true, readFlags, purpose);
        host = found.host;
        if (found.exists()) {
            if (!S_ISREG(found.st.st_mode)) {
                refuse(errc::pathFileAccessError, "opening", written, host, "not an ordinary file");
            }
            return found.fd.release();
        }
        if (!createMissing) fail(ENOENT, "opening", written, host);
        int fd = sys_.openAt(found.folder->fd.get(), found.name.c_str(),
                             readFlags | O_CREAT | O_EXCL | O_NOFOLLOW, newFileMode());
        if (fd >= 0) return fd;
        // Made by another program meanwhile: what is there now is opened as any file is.
        if (errno == EEXIST && attempt == 0) continue;
        // A folder with no room for another entry: "too many files", as DOS says.
        if (errno == ENOSPC)
            refuse(errc::tooManyFiles, "creating", written, host, reasonOf(ENOSPC));
        fail(errno, "creating", written, host);
    }
}

std::unique_ptr<TextFile> PosixFileSystem::openTextFile(std::string_view path) {
    std::string host;
    int fd = openForReading(path, host, false);
    return makeTextFile(sys_, fd, std::move(host), std::string(path));
}

std::unique_ptr<RecordFile> PosixFileSystem::openRecordFile(std::string_view path) {
    std::string host;
    int fd = openForReading(path, host, true);
    return makeRecordFile(sys_, fd, std::move(host), std::string(path));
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
            Reached found =
                walker_.open(plan, matchCase, O_PATH | O_DIRECTORY, {"tidying beside", written});
            if (!found.exists()) return;
            nodalyx::removeStaleTemporaries(sys_, Folder{std::move(found.fd), found.host});
        } catch (const RunError&) {
            // A folder that cannot be reached: writing there reports it.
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
    Reached target = walker_.open(plan, matchCase, O_PATH, {"writing", file.path});
    Replacement r;
    r.folder = target.folder;
    r.target = target.name;
    r.host = target.host;
    r.targetExisted = target.exists();
    if (r.targetExisted) checkReplaceable(target, file, r);
    writeTemporary(target, file, r);
    return r;
}

void PosixFileSystem::checkReplaceable(const Reached& target, const FileContents& file,
                                       Replacement& r) {
    const struct stat& st = target.st;
    refuseUnreplaceable(st, file.path, r.host);
    // Locks are asked about on a descriptor open for writing, which must be the file judged.
    FileDescriptor fd(sys_.openAt(r.folder->fd.get(), r.target.c_str(),
                                  O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0) fail(errno, "writing", file.path, r.host);
    struct stat now {};
    if (sys_.fstat(fd.get(), &now) != 0) fail(errno, "writing", file.path, r.host);
    if (!sameFile(now, st.st_dev, st.st_ino)) {
        refuse(errc::permissionDenied, "writing", file.path, r.host,
               "another file took the place of the one checked");
    }
    if (conflictingLock(sys_, fd.get(), F_WRLCK, 0, lockSpan(st, file.bytes.size()))) {
        failLocked("writing", file.path, r.host);
    }
    r.oldDevice = st.st_dev;
    r.oldInode = st.st_ino;
}

void PosixFileSystem::writeTemporary(const Reached& target, const FileContents& file,
                                     Replacement& r) {
    const int folder = r.folder->fd.get();
    // Made with its final permission bits, so that a refused fchmod never leaves the BBS a
    // file it cannot read.
    const mode_t mode = target.exists() ? (target.st.st_mode & permissionBits) : newFileMode();
    FileDescriptor fd = createTemporary(sys_, folder, r.target, mode, r.temporary);
    if (fd.get() < 0) fail(errno, "writing", file.path, r.host);
    r.pending = PendingTemporary(folder, r.temporary.c_str());
    try {
        writeAll(sys_, fd.get(), file.bytes, file.path, r.host);
        if (target.exists()) keepOwner(sys_, fd.get(), target.st);
        (void)sys_.fchmod(fd.get(), mode);  // the umask may have taken bits at creation
        struct stat mine {};
        if (sys_.fstat(fd.get(), &mine) != 0) fail(errno, "writing", file.path, r.host);
        r.device = mine.st_dev;
        r.inode = mine.st_ino;
        if (sys_.close(fd.release()) != 0) fail(errno, "writing", file.path, r.host);
    } catch (...) {
        (void)sys_.unlinkAt(folder, r.temporary.c_str());
        r.temporary.clear();
        r.pending = PendingTemporary();
        throw;
    }
}

void PosixFileSystem::replaceAll(std::span<const FileContents> files,
                                 const std::vector<HostPathPlan>& plans, bool matchCase) {
    std::vector<Replacement> ready;
    ready.reserve(files.size());
    auto removeTemporaries = [&] {
        for (Replacement& r : ready) {
            if (!r.temporary.empty()) (void)sys_.unlinkAt(r.folder->fd.get(), r.temporary.c_str());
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
/// where the system can, so that the old contents stay at hand until every file is in place,
/// and so that the file swapped out can be seen to be the one judged; another is put back.
void PosixFileSystem::putInPlace(Replacement& r, const FileContents& file) {
    const int folder = r.folder->fd.get();
    if (r.targetExisted && sys_.exchangeAt(folder, r.temporary.c_str(), r.target.c_str()) == 0) {
        r.exchanged = true;
        struct stat old {};
        if (sys_.lstatAt(folder, r.temporary.c_str(), &old) != 0 ||
            !sameFile(old, r.oldDevice, r.oldInode)) {
            if (swapNamesAt(folder, r.temporary.c_str(), r.target.c_str()) == 0) {
                r.exchanged = false;
            }
            refuse(errc::permissionDenied, "replacing", file.path, r.host,
                   "another file took the place of the one checked");
        }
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
    const int folder = r.folder->fd.get();
    struct stat now {};
    if (sys_.lstatAt(folder, r.target.c_str(), &now) != 0) return;
    if (!sameFile(now, r.device, r.inode)) return;
    if (r.exchanged) {
        if (swapNamesAt(folder, r.temporary.c_str(), r.target.c_str()) == 0) r.exchanged = false;
    } else if (!r.targetExisted) {
        (void)sys_.unlinkAt(folder, r.target.c_str());
    }
}

Reached PosixFileSystem::reach(const HostPathPlan& plan, int flags, std::string_view what,
                               std::string_view written) {
    return walker_.open(plan, true, flags, {what, written});
}

void PosixFileSystem::probeReplacement(std::string_view path, std::uint64_t length) {
    // In the order of prepare(): the walk, the file in place, then the temporary beside it.
    Reached target = reach(planOf(path, "writing"), O_PATH, "writing", path);
    const int folder = target.folder->fd.get();
    if (target.exists()) {
        refuseUnreplaceable(target.st, path, target.host);
        // Where a run opens the file for writing, the system is asked whether it would allow it.
        if (sys_.accessAt(target.fd.get(), W_OK) != 0) fail(errno, "writing", path, target.host);
        // The lock question needs a descriptor open for reading; a file this user may write
        // but not read cannot be asked about.
        FileDescriptor fd(sys_.openAt(folder, target.name.c_str(),
                                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
        struct stat now {};
        if (fd.get() >= 0 && sys_.fstat(fd.get(), &now) == 0 &&
            sameFile(now, target.st.st_dev, target.st.st_ino) &&
            conflictingLock(sys_, fd.get(), F_WRLCK, 0, lockSpan(target.st, length))) {
            failLocked("writing", path, target.host);
        }
    }
    if (sys_.accessAt(folder, W_OK | X_OK) != 0) fail(errno, "writing", path, target.host);
}

void PosixFileSystem::probeCreation(std::string_view path) {
    Reached found = reach(planOf(path, "opening"), O_PATH, "opening", path);
    if (found.exists()) return;
    if (sys_.accessAt(found.folder->fd.get(), W_OK | X_OK) != 0) {
        fail(errno, "creating", path, found.host);
    }
}

std::unique_ptr<FileSystem> makeHostFileSystem() {
    return std::make_unique<PosixFileSystem>(
        DriveMap::fromEnvironment(environmentVariables("NODALYX_")));
}

}  // namespace nodalyx
