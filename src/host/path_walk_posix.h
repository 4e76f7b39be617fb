// How a path is found on a POSIX host: the whole path in one call that refuses links, else one
// name at a time from the folder's descriptor, names matched without regard to case, links
// followed only when their owner is trusted. Listings and folders are kept for one run.
#pragma once

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/dos_path.h"
#include "host/file_descriptor_posix.h"

namespace nodalyx {

/// A folder a walk has reached: its descriptor and its host path, for diagnostics.
struct Folder {
    FileDescriptor fd;
    std::string host;             ///< "" for the working directory
    mutable int caseMatches = 0;  ///< names found here only without regard to case
};
using FolderRef = std::shared_ptr<const Folder>;

/// Where a path leads: the folder that holds its last name, and that name there.
struct Found {
    FolderRef folder;
    std::string name;  ///< the name on the host: the match, or as written when none matched
    std::string host;  ///< the host path, for diagnostics
    bool exists = false;
    struct stat st {};  ///< what is there (never a link: trusted links are followed)
};

/// What a walk is for, named in its diagnostics: "opening D:\SF\WHO.CFG".
struct WalkPurpose {
    std::string_view what;
    std::string_view written;
};

/// The paths of one run found on the host. A link met below the start of a path is followed
/// only when its owner is root, the effective user, or the owner of what it points to (owner
/// 65534 never counts); otherwise the walk throws RunError 70. The start itself (a drive's
/// mapped directory, the working directory, "/") is opened as given.
class PathWalker {
public:
    /// Opens the whole path in one call that refuses to pass through any link, with `flags`
    /// (O_NOFOLLOW and O_CLOEXEC added), from the deepest folder of it found before, else from
    /// its start `base`; when the first name there is missing, its upper-case spelling with
    /// the rest. `names` is the path below the start, its names joined by "/", and a NUL
    /// follows it. -1 when that is not possible, and the caller walks. `host` receives the host
    /// path opened.
    /// Throws only when the start of the path cannot be opened.
    int openWhole(std::string_view base, std::string_view names, int flags,
                  const WalkPurpose& purpose, std::string& host);

    /// Finds the path one name at a time: each name exactly, then in upper case, then in the
    /// folder's listing (`matchCase`), or only exactly. A listing is kept for the run and made
    /// again when the folder has changed since. A missing folder on the way is 76, a
    /// folder that can be entered but not listed when a listing is needed is 75.
    Found walk(const HostPathPlan& plan, bool matchCase, const WalkPurpose& purpose);

    /// Removes, once a run, leftover temporary files of this program's own naming from the
    /// folder: owned by the effective user and unchanged for more than ten minutes. Uses the
    /// folder's listing, as a name search there would.
    void removeStaleTemporaries(const Folder& folder, const WalkPurpose& purpose);

    /// The host path of a DOS path as names are matched today, missing names as written: for
    /// watching. Nothing is refused.
    std::string hostText(const HostPathPlan& plan);

    /// Drops every listing and folder kept: a listing lives for one run at most.
    void forget();

private:
    struct Listing {
        std::unordered_set<std::string> names;
        std::unordered_map<std::string, std::string> byUpperName;  ///< first in byte order
        std::vector<std::string> temporaries;
        struct timespec changed {};  ///< the folder's change time when it was listed
    };
    struct Match {
        std::string name;
        struct stat st {};
    };

    const FolderRef& start(const HostPathPlan& plan, const WalkPurpose& purpose);
    const FolderRef& start(std::string_view base, const WalkPurpose& purpose);
    /// The deepest folder kept on the way to the last of `names` (joined by "/") from the
    /// start `base`, and in `from` where the names below it begin; null when none is kept.
    const FolderRef* deepestKept(std::string_view base, std::string_view names, bool matchCase,
                                 std::size_t& from);
    /// Keeps the folder reached by `depth` names under `key` (folderKey()).
    void keep(std::string key, const FolderRef& folder, std::size_t depth);
    /// The folder `name` in `folder`, or nullptr when there is none.
    FolderRef enter(const FolderRef& folder, const std::string& name, bool matchCase,
                    const WalkPurpose& purpose, int depth);
    Found finish(const FolderRef& folder, const std::string& name, bool matchCase,
                 const WalkPurpose& purpose, int depth);
    Found followLink(const FolderRef& folder, const std::string& name, const WalkPurpose& purpose,
                     int depth);
    std::optional<Match> matchName(const Folder& folder, const std::string& name, bool matchCase,
                                   bool exactTried, const WalkPurpose& purpose);
    Listing& listingOf(const Folder& folder, const WalkPurpose& purpose);
    /// The folder's listing when one is kept and the folder has not changed since; else null.
    const Listing* keptListing(const Folder& folder);
    /// The name `name` matches in a kept listing: itself, else the first in byte order that
    /// matches without regard to case, "" when none does; nullopt without a kept listing.
    std::optional<std::string> matchInListing(const Folder& folder, std::string_view name);
    /// Counts a match made without regard to case; the second in a folder lists it, so that
    /// its other names are matched from the listing instead of one look-up each.
    void noteCaseMatch(const Folder& folder, const WalkPurpose& purpose);

    std::map<std::string, FolderRef, std::less<>>
        starts_;  ///< by the host directory a path starts from
    std::map<std::string, FolderRef, std::less<>> folders_;  ///< below a start, by folderKey()
    std::size_t keptDepth_ = 0;  ///< the most names on the way to a folder in folders_
    /// The folder deepestKept() found last: the paths of a board mostly go through one.
    struct LastFound {
        const FolderRef* folder = nullptr;  ///< in folders_; null when none
        std::string base;
        std::string way;  ///< the names on the way to it, joined by "/"
        std::size_t depth = 0;
        bool matchCase = true;
        /// The folder, when it is the deepest kept on the way to the last of `names`.
        const FolderRef* holding(std::string_view base, std::string_view names, bool matchCase,
                                 std::size_t keptDepth) const;
    };
    LastFound lastFound_;
    std::map<std::string, Listing> listings_;
    std::set<std::string> swept_;  ///< folders rid of stale temporary files in this run
};

}  // namespace nodalyx
