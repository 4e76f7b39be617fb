// The folders a walk has reached and the folder listings it has read, kept for one run: the
// paths of a board go through the same few folders.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "host/file_descriptor_posix.h"

namespace nodalyx {

/// A folder a walk has reached: its descriptor (O_PATH) and its host path, for diagnostics.
struct Folder {
    FileDescriptor fd;
    std::string host;  ///< "" for the working directory
};
using FolderRef = std::shared_ptr<const Folder>;

/// A folder's names by their upper-case spelling, for matching without regard to case.
struct Listing {
    /// The upper-case spelling of each name -> the first name in byte order that has it.
    std::map<std::string, std::string, std::less<>> byUpperName;
    struct timespec changed {};  ///< the folder's modification time when it was listed
};

/// Folders by the path that led to them, and listings by the folder they list. A folder is
/// held open, so it stays the folder that was judged when it was reached whatever happens to
/// the names on the way. A listing is used only while its folder is unchanged.
class FolderCache {
public:
    /// The start of paths at the host directory `base` ("" for the working directory).
    FolderRef start(std::string_view base) const;
    void keepStart(std::string_view base, FolderRef folder);

    /// The folder that the names `way` (joined by "/") lead to from the start `base`, matched
    /// without regard to case or only exactly as `matchCase` says; null when none is kept.
    FolderRef folder(std::string_view base, std::string_view way, bool matchCase) const;
    void keep(std::string_view base, std::string_view way, bool matchCase, FolderRef folder);

    /// The listing kept for the folder `st` describes, while its modification time is the
    /// one it had when listed; else null.
    const Listing* listing(const struct stat& st) const;
    const Listing& keepListing(const struct stat& st, Listing listing);

    /// Drops everything kept: nothing lives longer than one run.
    void forget();

private:
    using Way = std::tuple<std::string, std::string, bool>;  ///< base, names, matchCase
    using Identity = std::pair<dev_t, ino_t>;

    std::map<std::string, FolderRef, std::less<>> starts_;
    std::map<Way, FolderRef> folders_;
    std::map<Identity, Listing> listings_;
};

}  // namespace nodalyx
