// How a path is found on a POSIX host: the whole path in one call that refuses links, else one
// name at a time from the folder's descriptor, names matched without regard to case, links
// followed only when their owner is trusted, every decision taken from an open descriptor.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/dos_path.h"
#include "host/file_descriptor_posix.h"
#include "host/folder_cache_posix.h"
#include "host/system_calls_posix.h"

namespace nodalyx {

/// What a walk is for, named in its diagnostics: "opening D:\SF\WHO.CFG".
struct WalkPurpose {
    std::string_view what;
    std::string_view written;
};

/// Where a name leads once trusted links are followed: the folder that holds the object and
/// its name there, and the object itself, opened.
struct Reached {
    FolderRef folder;
    std::string name;   ///< the name on the host: the match, or as written when none matched
    std::string host;   ///< the host path, for diagnostics
    FileDescriptor fd;  ///< the object opened with the flags asked for; -1 when nothing is there
    struct stat st {};  ///< what fd is (never a link), but not filled for a folder
    bool throughLink = false;  ///< reached through a link (which may lead nowhere)

    bool exists() const { return fd.get() >= 0; }
};

/// The paths of one run found on the host. A link met below the start of a path is followed
/// only when its owner is root, the effective user, or the owner of what it finally leads to
/// (owner 65534 never counts); a link that leads nowhere, only when root or the effective user
/// owns it. Otherwise the walk throws RunError 70. The start itself (a drive's mapped
/// directory, the working directory, "/") is opened as given, links and all: it is the
/// sysop's own mapping.
///
/// A link is opened itself (O_PATH | O_NOFOLLOW), its owner read from that descriptor, its
/// text read from it, and the text walked from the folder's descriptor by the same rules; the
/// object it leads to is opened with the flags the caller asked for and judged by that
/// descriptor, which is the one the caller then reads or writes. No name is looked up again
/// after it was judged.
class PathWalker {
public:
    explicit PathWalker(SystemCalls& sys) : sys_(sys) {}

    /// Opens a file to be read in one call that refuses to pass through any link, with `flags`
    /// (O_NOFOLLOW and O_CLOEXEC added): the names below the deepest folder kept on the way
    /// (else below the start) as written, or with the first of them in upper case when it is
    /// not there as written. -1 when that is not possible (a name missing in these spellings,
    /// a link on the way, no such call), and the caller walks. `host` receives the host path
    /// opened. Throws only when the start cannot be opened.
    int openQuickly(const HostPathPlan& plan, int flags, const WalkPurpose& purpose,
                    std::string& host);

    /// Walks to the last name of `plan` and opens it with `flags` (O_NOFOLLOW added; O_PATH
    /// to look without reading). Each name is matched exactly, then in upper case, then
    /// from the folder's listing (`matchCase`), or only exactly. A missing folder on the way is
    /// 76; a folder that can be entered but not listed when a listing is needed is 75. A
    /// missing last name gives a Reached that does not exist, at the place it would be
    /// created.
    Reached open(const HostPathPlan& plan, bool matchCase, int flags, const WalkPurpose& purpose);

    /// The host path of a DOS path as names are matched today, missing names as written: for
    /// watching. Nothing is refused.
    std::string hostText(const HostPathPlan& plan);

    /// Drops every folder and listing kept: they live for one run at most.
    void forget() { cache_.forget(); }

private:
    const FolderRef& root(const WalkPurpose& purpose);
    FolderRef start(std::string_view base, const WalkPurpose& purpose);
    /// The deepest folder kept on the way to the last name of `plan` (whose names, joined by
    /// "/", are `names`), else its start; and the number of names that lead to it.
    std::pair<FolderRef, std::size_t> deepestKept(const HostPathPlan& plan, std::string_view names,
                                                  bool matchCase, const WalkPurpose& purpose);
    /// The folder that holds the last name of `plan`.
    FolderRef folderOf(const HostPathPlan& plan, bool matchCase, const WalkPurpose& purpose);
    /// The folder `name` leads to in `folder`; null when there is none.
    FolderRef enter(const FolderRef& folder, const std::string& name, bool matchCase,
                    const WalkPurpose& purpose, int links);
    /// `name` in `folder` opened with `flags`, matched as `matchCase` says.
    Reached openMatching(const FolderRef& folder, const std::string& name, bool matchCase,
                         int flags, const WalkPurpose& purpose, int links);
    /// `name` in `folder` opened with `flags`, exactly as written; a link is followed when
    /// trusted.
    Reached openIn(const FolderRef& folder, const std::string& name, int flags,
                   const WalkPurpose& purpose, int links);
    /// Where the link `link` (opened itself, `linkStat` its status) named `host` leads from
    /// `folder`, opened with `flags`; throws 70 when the link is not trusted.
    Reached throughLink(const FolderRef& folder, FileDescriptor link, const struct stat& linkStat,
                        const std::string& host, int flags, const WalkPurpose& purpose, int links);
    /// The listing of `folder`, kept while the folder is unchanged.
    const Listing& listingOf(const Folder& folder, const WalkPurpose& purpose);

    SystemCalls& sys_;
    FolderCache cache_;
    FolderRef root_;
    bool wholeOpens_ = true;  ///< false once the system has said it has no openat2
};

}  // namespace nodalyx
