// Files watched by polling on POSIX hosts, compared look by look (host/file_look.h), and the
// kind of file system of their folders: on a remote or user-space file system this kernel's
// notices miss the changes made elsewhere, and its stamps may be late.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/change_watching.h"
#include "host/file_look.h"

namespace nodalyx {

/// The name of a remote or user-space file system by its type (statfs's f_type): "NFS",
/// "SMB (cifs)", "a FUSE file system (sshfs, bindfs, virtiofs)"...; nullptr for any other.
const char* shareKindName(std::uint32_t fileSystemType);

/// Which watched folders are on a remote or user-space file system: asked of the system when
/// a folder is first met and again when its path leads to another folder (removed and made
/// again, or a file system mounted there). Each such folder is told of once, with `howPolled`
/// ("polling it every second...") after its name and kind.
class FolderKinds {
public:
    FolderKinds(WatchNotice notice, std::string howPolled)
        : notice_(std::move(notice)), howPolled_(std::move(howPolled)) {}

    /// Whether `folder` is on a remote or user-space file system; no when it is not there.
    bool onShare(const std::string& folder);

private:
    struct Known {
        dev_t device = 0;
        ino_t inode = 0;
        bool share = false;
    };

    WatchNotice notice_;
    std::string howPolled_;
    std::map<std::string, Known> known_;
    std::set<std::string> told_;  ///< folder and kind
};

/// Files watched by polling: at each look every file's stamp, and its content where the stamp
/// cannot tell, compared with the last look. On a remote or user-space folder a file is opened
/// at each look, since an open brings its stamp up to date where a stat may not.
class PolledFiles {
public:
    explicit PolledFiles(FolderKinds& kinds) : kinds_(kinds) {}

    /// Polls these files (host paths) instead of any before, looked at once now.
    void watch(const std::vector<std::string>& files);
    bool empty() const { return folders_.empty(); }
    /// The first file that changed since the last look, or nullptr; every file is looked at.
    const std::string* firstChanged();

private:
    struct File {
        std::string path;
        FileLook look;
    };

    FolderKinds& kinds_;
    std::map<std::string, std::vector<File>> folders_;  ///< the files by folder
};

}  // namespace nodalyx
