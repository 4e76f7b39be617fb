// The folders a walk has reached and the folder listings it has read, kept for one run: the
// paths of a board go through the same few folders.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/file_descriptor_posix.h"

namespace nodalyx {

/// A folder a walk has reached: its descriptor (O_PATH) and its host path, for diagnostics.
struct Folder {
    FileDescriptor fd;
    std::string host;                  ///< "" for the working directory
    mutable int otherCaseMatches = 0;  ///< names found here only in another spelling
};
using FolderRef = std::shared_ptr<const Folder>;

/// A folder's names, for matching without regard to case.
class Listing {
public:
    /// The names of a folder, in any order.
    explicit Listing(std::vector<std::string> names);
    /// The first name in byte order whose upper-case spelling is `upper`; null when none.
    const std::string* matching(std::string_view upper) const;

    struct timespec changed {};  ///< the folder's modification time when it was listed

private:
    std::vector<std::pair<std::string, std::string>> byUpper_;  ///< (upper-case, name), sorted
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
    using ByName = std::map<std::string, FolderRef, std::less<>>;
    /// The folders below one start, by the names that lead to them.
    struct Ways {
        ByName exact;    ///< names matched only exactly
        ByName matched;  ///< names matched without regard to case
    };
    using Identity = std::pair<dev_t, ino_t>;

    std::map<std::string, FolderRef, std::less<>> starts_;
    std::map<std::string, Ways, std::less<>> folders_;  ///< by start
    std::map<Identity, Listing> listings_;
};

}  // namespace nodalyx
