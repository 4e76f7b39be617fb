#include "host/polled_files_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "host/file_descriptor_posix.h"

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace nodalyx {

namespace {

Nanoseconds hostTime() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

FileStamp stampOf(const struct stat& st) {
    return {true, nanosecondsOf(st.st_mtim.tv_sec, 1'000'000'000, st.st_mtim.tv_nsec),
            static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino)};
}

std::string folderOf(const std::string& path) {
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

/// The digest of the file's content read to its end; nothing when it cannot be read whole or
/// is longer than a watched file is read. A FUSE file system ends a read at the size it knew
/// when the file was opened, and the read past that end brings the size up to date: a file
/// that has grown meanwhile is read on to its new end.
std::optional<std::uint64_t> contentDigest(int fd) {
    ContentDigest digest;
    unsigned char buffer[65536];
    std::uint64_t total = 0;
    for (int readOn = 0;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) {
            struct stat st {};
            if (::fstat(fd, &st) != 0) return std::nullopt;
            if (static_cast<std::uint64_t>(st.st_size) <= total || ++readOn > 2)
                return digest.value();
            continue;
        }
        total += static_cast<std::uint64_t>(n);
        if (total > largestReadFile) return std::nullopt;
        digest.add({buffer, static_cast<std::size_t>(n)});
    }
}

/// A look at the file at `path`, with its content where the rules of file_look.h call for it.
/// Only a regular file is opened, without waiting and never as a terminal.
FileLook lookAt(const std::string& path, const FileLook& last, bool stampsLate) {
    FileLook look;
    look.lookedAt = hostTime();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return look;
    look.stamp = stampOf(st);
    if (!S_ISREG(st.st_mode)) return look;
    if (!stampsLate && !readsContent(last, look.stamp, look.lookedAt, stampsLate)) return look;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return look;
    look.stamp = stampOf(st);
    if (!readsContent(last, look.stamp, look.lookedAt, stampsLate)) return look;
    look.digest = contentDigest(fd.get());
    if (::fstat(fd.get(), &st) == 0) look.stamp = stampOf(st);  // as the read left it
    return look;
}

}  // namespace

const char* shareKindName(std::uint32_t fileSystemType) {
    switch (fileSystemType) {
        case 0x6969:
            return "NFS";
        case 0xFF534D42:
            return "SMB (cifs)";
        case 0xFE534D42:
            return "SMB2 (smb3)";
        case 0x517B:
            return "SMB (smbfs)";
        case 0x65735546:
            return "a FUSE file system (sshfs, bindfs, virtiofs)";
        case 0x01021997:
            return "9p";
        case 0x786F4256:
            return "a VirtualBox shared folder (vboxsf)";
        case 0x00C36400:
            return "Ceph";
        case 0x5346414F:
            return "AFS";
        case 0x73757245:
            return "Coda";
        case 0x7461636F:
            return "OCFS2";
        case 0x01161970:
            return "GFS2";
        default:
            return nullptr;
    }
}

bool FolderKinds::onShare(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        known_.erase(folder);
        return false;
    }
    auto met = known_.find(folder);
    if (met != known_.end() && met->second.device == st.st_dev && met->second.inode == st.st_ino)
        return met->second.share;
    // Asked of the folder opened, so that its identity and its kind are of the same folder.
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
    Known& known = known_[folder] = {st.st_dev, st.st_ino, false};
    const char* kind = nullptr;
#ifdef __linux__
    struct statfs fs {};
    if (::fstatfs(fd.get(), &fs) == 0) kind = shareKindName(static_cast<std::uint32_t>(fs.f_type));
#endif
    if (kind == nullptr) return false;
    known.share = true;
    if (told_.insert(folder + '\n' + kind).second && notice_)
        notice_(folder + " is on " + kind + ", " + howPolled_);
    return true;
}

void PolledFiles::watch(const std::vector<std::string>& files) {
    folders_.clear();
    for (const std::string& path : files)
        folders_[folderOf(path)].push_back({path, {}});
    firstChanged();
}

const std::string* PolledFiles::firstChanged() {
    const std::string* first = nullptr;
    for (auto& [folder, files] : folders_) {
        bool stampsLate = kinds_.onShare(folder);
        for (File& file : files) {
            FileLook now = lookAt(file.path, file.look, stampsLate);
            if (changedBetween(file.look, now) && first == nullptr) first = &file.path;
            file.look = now;
        }
    }
    return first;
}

}  // namespace nodalyx
