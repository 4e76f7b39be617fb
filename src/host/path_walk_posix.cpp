#include "host/path_walk_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "base/ascii.h"
#include "base/run_error.h"
#include "host/host_errors_posix.h"

namespace nodalyx {

namespace {

constexpr int mostLinks = 40;  // as the kernel: more links on one path is a loop
constexpr uid_t nobody = 65534;
constexpr int folderFlags = O_PATH | O_DIRECTORY;
/// Once this many names of a folder were found only in another spelling, a quick open below
/// it looks for the first name in upper case without first trying the whole path as written:
/// one failed call fewer for each node's DOOR.SYS on a board whose names are all in upper case,
/// which makes a run of the 99-node benchmark board with 1,000 other files 5 % faster (paired
/// 400 times: 0.949, middle half 0.88 to 1.03).
constexpr int otherCaseLikely = 2;

std::string join(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

/// The names of a link's text, empty ones left out; ".." and "." are the host's own.
std::vector<std::string> namesOfLinkText(std::string_view text) {
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('/', from);
        if (end == std::string_view::npos) end = text.size();
        if (end > from) names.emplace_back(text.substr(from, end - from));
        from = end + 1;
    }
    return names;
}

/// The names of a plan joined by "/": the key of the folder its first names lead to is the
/// start of it, up to a separator.
std::string namesOf(const HostPathPlan& plan) {
    std::string names;
    for (const std::string& name : plan.components) {
        if (!names.empty()) names += '/';
        names += name;
    }
    return names;
}

/// Where the first `count` names of a plan end in namesOf(plan).
std::size_t endOfNames(const HostPathPlan& plan, std::size_t count) {
    std::size_t end = count == 0 ? 0 : count - 1;
    for (std::size_t i = 0; i < count; ++i)
        end += plan.components[i].size();
    return end;
}

FolderRef makeFolder(FileDescriptor fd, std::string host) {
    auto folder = std::make_shared<Folder>();
    folder->fd = std::move(fd);
    folder->host = std::move(host);
    return folder;
}

/// A folder on the way is missing: "path not found", naming the whole path below the last
/// folder found.
[[noreturn]] void missingFolder(const Folder& found, const std::vector<std::string>& names,
                                std::size_t missing, const WalkPurpose& purpose) {
    std::string host = found.host;
    for (std::size_t i = missing; i < names.size(); ++i)
        host = join(host, names[i]);
    fail(ENOENT, purpose.what, purpose.written, host, false);
}

/// Whether a link owned by `owner` may be followed to what it leads to.
bool trusted(uid_t owner, const Reached& target) {
    if (owner == nobody) return false;
    if (owner == 0 || owner == ::geteuid()) return true;
    return target.exists() && target.st.st_uid == owner;
}

}  // namespace

int PathWalker::openQuickly(const HostPathPlan& plan, int flags, const WalkPurpose& purpose,
                            std::string& host) {
    if (plan.components.empty() || !wholeOpens_) return -1;
    const std::string names = namesOf(plan);
    const auto [folder, depth] = deepestKept(plan, names, true, purpose);
    const Folder& from = *folder;
    // Followed by the NUL of `names`.
    const std::string_view below =
        std::string_view(names).substr(endOfNames(plan, depth) + (depth > 0 ? 1 : 0));
    auto openRest = [&](const char* rest) {
        int fd = sys_.openWhole(from.fd.get(), rest, flags);
        if (fd >= 0) {
            host = join(from.host, rest);
        } else if (errno == ENOSYS || errno == E2BIG) {
            wholeOpens_ = false;
        }
        return fd;
    };
    if (folder->otherCaseMatches < otherCaseLikely) {
        int fd = openRest(below.data());
        if (fd >= 0 || errno != ENOENT || !wholeOpens_) return fd;
    }
    // The first name in upper case, as DOS writes names, when it is not there as written.
    const std::string& first = plan.components[depth];
    std::string respelled = asciiUpperCase(first);
    struct stat st {};
    if (respelled == first || sys_.lstatAt(folder->fd.get(), first.c_str(), &st) == 0 ||
        errno != ENOENT) {
        return -1;
    }
    respelled += below.substr(first.size());
    int fd = openRest(respelled.c_str());
    if (fd >= 0) ++folder->otherCaseMatches;
    return fd;
}

Reached PathWalker::open(const HostPathPlan& plan, bool matchCase, int flags,
                         const WalkPurpose& purpose) {
    FolderRef folder = folderOf(plan, matchCase, purpose);
    const std::string last = plan.components.empty() ? "." : plan.components.back();
    return openMatching(folder, last, matchCase, flags, purpose, 0);
}

const FolderRef& PathWalker::root(const WalkPurpose& purpose) {
    if (!root_) {
        FileDescriptor fd(sys_.openAt(AT_FDCWD, "/", folderFlags));
        if (fd.get() < 0) fail(errno, purpose.what, purpose.written, "/", false);
        root_ = makeFolder(std::move(fd), "/");
    }
    return root_;
}

FolderRef PathWalker::start(std::string_view base, const WalkPurpose& purpose) {
    if (FolderRef kept = cache_.start(base)) return kept;
    FolderRef folder;
    if (base.empty()) {
        // The working directory as it is now, held like any folder.
        FileDescriptor fd(sys_.openAt(AT_FDCWD, ".", folderFlags));
        if (fd.get() < 0) fail(errno, purpose.what, purpose.written, ".", false);
        folder = makeFolder(std::move(fd), "");
    } else {
        std::string path(base);
        // Followed as given, links and all: the sysop's own mapping.
        FileDescriptor fd(sys_.openAt(AT_FDCWD, path.c_str(), folderFlags));
        if (fd.get() < 0) fail(errno, purpose.what, purpose.written, path, false);
        folder = makeFolder(std::move(fd), path);
    }
    cache_.keepStart(base, folder);
    return folder;
}

std::pair<FolderRef, std::size_t> PathWalker::deepestKept(const HostPathPlan& plan,
                                                          std::string_view names, bool matchCase,
                                                          const WalkPurpose& purpose) {
    for (std::size_t depth = plan.components.empty() ? 0 : plan.components.size() - 1; depth > 0;
         --depth) {
        const std::string_view way = names.substr(0, endOfNames(plan, depth));
        if (FolderRef kept = cache_.folder(plan.base, way, matchCase)) return {kept, depth};
    }
    return {start(plan.base, purpose), 0};
}

FolderRef PathWalker::folderOf(const HostPathPlan& plan, bool matchCase,
                               const WalkPurpose& purpose) {
    const std::size_t folders = plan.components.empty() ? 0 : plan.components.size() - 1;
    const std::string names = namesOf(plan);
    auto [folder, depth] = deepestKept(plan, names, matchCase, purpose);
    for (; depth < folders; ++depth) {
        FolderRef next = enter(folder, plan.components[depth], matchCase, purpose, 0);
        if (!next) missingFolder(*folder, plan.components, depth, purpose);
        folder = std::move(next);
        cache_.keep(plan.base, std::string_view(names).substr(0, endOfNames(plan, depth + 1)),
                    matchCase, folder);
    }
    return folder;
}

FolderRef PathWalker::enter(const FolderRef& folder, const std::string& name, bool matchCase,
                            const WalkPurpose& purpose, int links) {
    Reached reached = openMatching(folder, name, matchCase, folderFlags, purpose, links);
    if (!reached.exists()) return nullptr;
    return makeFolder(std::move(reached.fd), std::move(reached.host));
}

Reached PathWalker::openMatching(const FolderRef& folder, const std::string& name, bool matchCase,
                                 int flags, const WalkPurpose& purpose, int links) {
    Reached exact = openIn(folder, name, flags, purpose, links);
    if (exact.exists() || exact.throughLink || !matchCase) return exact;
    // The upper-case spelling first: among the spellings of a name it comes first in byte
    // order, as DOS writes names, and it costs no listing.
    const std::string upper = asciiUpperCase(name);
    if (upper != name) {
        Reached reached = openIn(folder, upper, flags, purpose, links);
        if (reached.exists() || reached.throughLink) {
            ++folder->otherCaseMatches;
            return reached;
        }
    }
    const std::string* match = listingOf(*folder, purpose).matching(upper);
    if (match == nullptr) return exact;
    Reached reached = openIn(folder, *match, flags, purpose, links);
    if (!reached.exists() && !reached.throughLink) return exact;
    ++folder->otherCaseMatches;
    return reached;
}

Reached PathWalker::openIn(const FolderRef& folder, const std::string& name, int flags,
                           const WalkPurpose& purpose, int links) {
    Reached reached;
    reached.folder = folder;
    reached.name = name;
    reached.host = join(folder->host, name);
    const bool folderWanted = (flags & O_DIRECTORY) != 0;
    reached.fd = FileDescriptor(sys_.openAt(folder->fd.get(), name.c_str(), flags | O_NOFOLLOW));
    if (reached.exists()) {
        // A folder opened with O_DIRECTORY | O_NOFOLLOW is a folder, never a link.
        if (folderWanted) return reached;
        if (sys_.fstat(reached.fd.get(), &reached.st) != 0) {
            fail(errno, purpose.what, purpose.written, reached.host);
        }
        if (!S_ISLNK(reached.st.st_mode)) return reached;
        // Only an O_PATH open gives the link itself.
        struct stat linkStat = reached.st;
        return throughLink(folder, std::move(reached.fd), linkStat, reached.host, flags, purpose,
                           links);
    }
    const int error = errno;
    if (error == ENOENT) return reached;
    if (error != ELOOP && error != ENOTDIR) {
        fail(error, purpose.what, purpose.written, reached.host, !folderWanted);
    }
    // The name is a link, or (ENOTDIR) something other than a folder: open it itself to know.
    FileDescriptor link(sys_.openAt(folder->fd.get(), name.c_str(), O_PATH | O_NOFOLLOW));
    if (link.get() < 0) fail(errno, purpose.what, purpose.written, reached.host, !folderWanted);
    struct stat linkStat {};
    if (sys_.fstat(link.get(), &linkStat) != 0) {
        fail(errno, purpose.what, purpose.written, reached.host);
    }
    if (!S_ISLNK(linkStat.st_mode)) {
        if (error == ENOTDIR) {
            refuse(errc::pathNotFound, purpose.what, purpose.written, reached.host, "not a folder");
        }
        fail(error, purpose.what, purpose.written, reached.host);
    }
    return throughLink(folder, std::move(link), linkStat, reached.host, flags, purpose, links);
}

Reached PathWalker::throughLink(const FolderRef& folder, FileDescriptor link,
                                const struct stat& linkStat, const std::string& host, int flags,
                                const WalkPurpose& purpose, int links) {
    if (links >= mostLinks) fail(ELOOP, purpose.what, purpose.written, host);
    std::string text;
    if (sys_.readLink(link.get(), text) != 0) fail(errno, purpose.what, purpose.written, host);
    // The text is walked from the folder that holds the link, or from "/", by the host's own
    // rules: names exactly as written, ".." the host's.
    FolderRef from = text.starts_with('/') ? root(purpose) : folder;
    const std::vector<std::string> names = namesOfLinkText(text);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        FolderRef next = enter(from, names[i], false, purpose, links + 1);
        if (!next) missingFolder(*from, names, i, purpose);
        from = std::move(next);
    }
    Reached target =
        openIn(from, names.empty() ? std::string(".") : names.back(), flags, purpose, links + 1);
    target.throughLink = true;
    // A folder is not looked at when it is opened; what a link leads to must be.
    if (target.exists() && (flags & O_DIRECTORY) != 0 &&
        sys_.fstat(target.fd.get(), &target.st) != 0) {
        fail(errno, purpose.what, purpose.written, target.host);
    }
    const uid_t owner = linkStat.st_uid;
    if (!trusted(owner, target)) {
        refuse(errc::permissionDenied, purpose.what, purpose.written, host,
               "the symbolic link " + host + " is owned by user " + std::to_string(owner) +
                   " and points to " + text +
                   (target.exists() ? ", owned by user " + std::to_string(target.st.st_uid)
                                    : ", which does not exist") +
                   "; a link is followed only when its owner is root, the effective user or "
                   "the owner of what it points to");
    }
    return target;
}

const Listing& PathWalker::listingOf(const Folder& folder, const WalkPurpose& purpose) {
    const std::string shown = folder.host.empty() ? "." : folder.host;
    struct stat now {};
    if (sys_.fstat(folder.fd.get(), &now) != 0) fail(errno, purpose.what, purpose.written, shown);
    if (const Listing* kept = cache_.listing(now)) return *kept;
    std::vector<std::string> names;
    if (sys_.listNames(folder.fd.get(), names) != 0) {
        const int error = errno;
        if (error == EMFILE || error == ENFILE || error == ENOMEM) {
            fail(error, purpose.what, purpose.written, shown);
        }
        refuse(errc::pathFileAccessError, purpose.what, purpose.written, shown,
               "the folder can be entered but not listed, so no name in it can be matched "
               "without regard to case (" +
                   reasonOf(error) + ")");
    }
    return cache_.keepListing(now, Listing(std::move(names)));
}

std::string PathWalker::hostText(const HostPathPlan& plan) {
    const WalkPurpose purpose{"watching", ""};
    std::string host = plan.base;
    FolderRef folder;
    try {
        folder = start(plan.base, purpose);
    } catch (const RunError&) {
        // A start that cannot be opened: the names as written below it.
    }
    for (std::size_t i = 0; i < plan.components.size(); ++i) {
        const std::string& written = plan.components[i];
        std::string name = written;
        if (folder) {
            struct stat st {};
            const std::string upper = asciiUpperCase(written);
            if (sys_.lstatAt(folder->fd.get(), written.c_str(), &st) == 0) {
                name = written;
            } else if (sys_.lstatAt(folder->fd.get(), upper.c_str(), &st) == 0) {
                name = upper;
            } else {
                try {
                    const std::string* match = listingOf(*folder, purpose).matching(upper);
                    if (match != nullptr) name = *match;
                } catch (const RunError&) {
                    // An unlistable folder: the name as written; a run reports the folder.
                }
            }
        }
        host = join(host, name);
        if (folder && i + 1 < plan.components.size()) {
            // Only for the text of the path: a link on the way leads where the system says.
            FileDescriptor fd(sys_.openAt(folder->fd.get(), name.c_str(), folderFlags));
            folder = fd.get() >= 0 ? makeFolder(std::move(fd), host) : nullptr;
        }
    }
    return host.empty() ? "." : host;
}

}  // namespace nodalyx
