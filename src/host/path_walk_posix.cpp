#include "host/path_walk_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "base/ascii.h"
#include "base/run_error.h"
#include "host/host_errors_posix.h"
#include "host/path_text.h"

namespace nodalyx {

namespace {

constexpr int mostLinks = 40;  // as the kernel: more links on one path is a loop
constexpr uid_t nobody = 65534;
constexpr std::string_view temporaryPrefix = ".nodalyx-";
constexpr std::size_t temporaryNameLength = temporaryPrefix.size() + 6;
constexpr time_t staleSeconds = time_t{10} * 60;

/// Appends `folder` and `name` joined by "/" to `into`.
void appendJoined(std::string& into, std::string_view folder, std::string_view name) {
    const bool slash = !folder.empty() && folder.back() != '/';
    const std::size_t at = into.size();
    into.resize(at + folder.size() + (slash ? 1 : 0) + name.size());
    char* out = std::copy(folder.begin(), folder.end(), into.data() + at);
    if (slash) *out++ = '/';
    std::copy(name.begin(), name.end(), out);
}

std::string join(const std::string& folder, std::string name) {
    if (folder.empty()) return name;
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    appendJoined(path, folder, name);
    return path;
}

std::string joinComponents(const std::vector<std::string>& components, std::size_t from,
                           std::size_t to) {
    std::string joined;
    for (std::size_t i = from; i < to; ++i) {
        if (!joined.empty()) joined += '/';
        joined += components[i];
    }
    return joined;
}

/// The key under which the folder that `names` (joined by "/") lead to from the start `base`
/// is kept: each name followed by a line feed. The key of a folder on the way is the start of
/// it, up to a line feed. keySize() is its length, writeFolderKey() writes it.
constexpr std::size_t keySize(std::string_view base, std::string_view names) {
    return 2 + base.size() + (names.empty() ? 0 : names.size() + 1);
}

void writeFolderKey(char* key, std::string_view base, std::string_view names, bool matchCase) {
    *key++ = matchCase ? 'c' : 'e';
    key = std::copy(base.begin(), base.end(), key);
    *key++ = '\n';
    if (names.empty()) return;
    for (char c : names)
        *key++ = c == '/' ? '\n' : c;
    *key = '\n';
}

/// The key of the folder reached by the first `depth` components of a plan.
std::string folderKey(const HostPathPlan& plan, std::size_t depth, bool matchCase) {
    const std::string names = joinComponents(plan.components, 0, depth);
    std::string key(keySize(plan.base, names), '\0');
    writeFolderKey(key.data(), plan.base, names, matchCase);
    return key;
}

bool isOwnTemporaryName(std::string_view name) {
    if (name.size() != temporaryNameLength || !name.starts_with(temporaryPrefix)) return false;
    for (char c : name.substr(temporaryPrefix.size())) {
        if (!isAsciiLetter(c) && (c < '0' || c > '9')) return false;
    }
    return true;
}

std::vector<std::string> splitLinkText(const std::string& text) {
    std::vector<std::string> components;
    std::string current;
    for (char c : text) {
        if (c != '/') {
            current += c;
        } else if (!current.empty()) {
            components.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) components.push_back(std::move(current));
    return components;
}

std::string readLinkText(int folder, const std::string& name) {
    std::string text(256, '\0');
    for (;;) {
        ssize_t n = ::readlinkat(folder, name.c_str(), text.data(), text.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

int openWholeAt(int folder, const char* rest, int flags) {
#if defined(__linux__) && defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
    static bool missing = false;  // a kernel without openat2: walk every time
    if (missing) return -1;
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS;
    int fd;
    do {
        fd = static_cast<int>(::syscall(SYS_openat2, folder, rest, &how, sizeof how));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == ENOSYS || errno == E2BIG)) missing = true;
    return fd;
#else
    (void)folder;
    (void)rest;
    (void)flags;
    return -1;
#endif
}

/// Hands every name in an open folder to `take`; 0, or the errno of a failed read. On Linux
/// straight from getdents64 into a buffer on the stack: a small folder costs one read.
template <typename Take>
int readNames(int fd, Take take) {
#if defined(__linux__) && defined(SYS_getdents64)
    alignas(8) char buffer[4096];
    for (;;) {
        long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (long at = 0; at < n;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name
            unsigned short length = 0;
            std::memcpy(&length, buffer + at + 16, sizeof length);
            take(std::string_view(buffer + at + 19));
            at += length;
        }
    }
#else
    DIR* dir = ::fdopendir(::dup(fd));
    if (dir == nullptr) return errno;
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
        take(std::string_view(entry->d_name));
    int error = errno;
    ::closedir(dir);
    return error;
#endif
}

std::shared_ptr<Folder> makeFolder(int fd, std::string host) {
    auto folder = std::make_shared<Folder>();
    folder->fd = FileDescriptor(fd);
    folder->host = std::move(host);
    return folder;
}

/// A folder on the way is missing: "path not found", naming the whole path below the last
/// folder found.
[[noreturn]] void missingFolder(const Folder& found, const std::vector<std::string>& components,
                                std::size_t missing, const WalkPurpose& purpose) {
    std::string host = found.host;
    for (std::size_t i = missing; i < components.size(); ++i)
        host = join(host, components[i]);
    fail(ENOENT, purpose.what, purpose.written, host, false);
}

}  // namespace

int PathWalker::openWhole(std::string_view base, std::string_view names, int flags,
                          const WalkPurpose& purpose, std::string& host) {
    if (names.empty()) return -1;
    // Only folders below a start are looked for here (starts are kept apart).
    std::size_t from = 0;  // where the names below the folder begin
    const FolderRef* kept = folders_.empty() ? nullptr : deepestKept(base, names, true, from);
    const Folder* folder = (kept != nullptr ? *kept : start(base, purpose)).get();
    // The end of the names, and so followed by their NUL.
    const std::string_view below = names.substr(from);
    const std::size_t firstEnd = std::min(below.find('/'), below.size());
    const std::string_view after = below.substr(firstEnd);  // "" or "/" and the names after
    // Where names have been found only in another case, the exact spelling is not tried first
    // for the whole path; such a folder may have been listed, and then its listing names the
    // first name.
    const bool exactLikely = folder->caseMatches < 2;
    if (exactLikely) {
        int fd = openWholeAt(folder->fd.get(), below.data(), flags);
        if (fd >= 0 || errno != ENOENT) {
            host.clear();
            appendJoined(host, folder->host, below);
            return fd;
        }
    }
    std::string_view first = below.substr(0, firstEnd);
    std::optional<std::string> listed = matchInListing(*folder, first);
    if (listed) {
        if (listed->empty()) return -1;
        first = *listed;
    }
    if (first.size() > NAME_MAX) return -1;  // no such name here: the walk tells why
    // The first name in upper case, when no such name exists exactly; the rest as written.
    PathText path(first.size() + after.size());
    std::transform(first.begin(), first.end(), path.data(), asciiUpper);
    std::copy(after.begin(), after.end(), path.data() + first.size());
    if (path.view().substr(0, first.size()) == first) return -1;
    if (!exactLikely || !after.empty()) {
        std::array<char, NAME_MAX + 1> name;
        *std::copy(first.begin(), first.end(), name.data()) = '\0';
        struct stat st {};
        if (::fstatat(folder->fd.get(), name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
            errno != ENOENT) {
            return -1;
        }
    }
    int fd = openWholeAt(folder->fd.get(), path.c_str(), flags);
    if (fd < 0) return -1;
    noteCaseMatch(*folder, purpose);
    host.clear();
    appendJoined(host, folder->host, path.view());
    return fd;
}

void PathWalker::keep(std::string key, const FolderRef& folder, std::size_t depth) {
    folders_[std::move(key)] = folder;
    keptDepth_ = std::max(keptDepth_, depth);
    lastFound_ = {};
}

const FolderRef* PathWalker::LastFound::holding(std::string_view base, std::string_view names,
                                                bool matchCase, std::size_t keptDepth) const {
    // Only a folder as deep as any kept is the deepest on every path through it.
    if (folder == nullptr || depth != keptDepth || matchCase != this->matchCase) return nullptr;
    if (names.size() <= way.size() || names[way.size()] != '/' || !names.starts_with(way) ||
        base != this->base) {
        return nullptr;
    }
    return folder;
}

const FolderRef* PathWalker::deepestKept(std::string_view base, std::string_view names,
                                         bool matchCase, std::size_t& from) {
    if (const FolderRef* last = lastFound_.holding(base, names, matchCase, keptDepth_)) {
        from = lastFound_.way.size() + 1;
        return last;
    }
    std::size_t end = names.rfind('/');
    if (folders_.empty() || end == std::string::npos) return nullptr;
    // No kept folder lies deeper than keptDepth_ names: look from there.
    std::size_t deepest = 0;
    for (std::size_t seen = 0; deepest < names.size(); ++deepest) {
        if (names[deepest] == '/' && ++seen == keptDepth_) break;
    }
    end = std::min(end, deepest);
    if (end == 0) return nullptr;  // no name before the first separator: nothing is kept there
    // The keys of the folders on the way are the starts of the deepest one's, a name ending at
    // each separator. Most keys fit on the stack.
    const std::string_view way(names.data(), end);
    std::array<char, 256> room;
    std::string large;
    const std::size_t size = keySize(base, way);
    if (size > room.size()) large.resize(size);
    char* key = size > room.size() ? large.data() : room.data();
    writeFolderKey(key, base, way, matchCase);
    const std::size_t namesAt = keySize(base, names) - names.size() - 1;
    for (;;) {
        auto kept = folders_.find(std::string_view(key, namesAt + end + 1));
        if (kept != folders_.end()) {
            from = end + 1;
            const std::string_view found = names.substr(0, end);
            lastFound_ = {&kept->second, std::string(base), std::string(found),
                          static_cast<std::size_t>(std::count(found.begin(), found.end(), '/')) + 1,
                          matchCase};
            return &kept->second;
        }
        if (end == 0) return nullptr;
        end = names.rfind('/', end - 1);
        if (end == std::string::npos) return nullptr;
    }
}

const FolderRef& PathWalker::start(const HostPathPlan& plan, const WalkPurpose& purpose) {
    return start(std::string_view(plan.base), purpose);
}

const FolderRef& PathWalker::start(std::string_view base, const WalkPurpose& purpose) {
    auto kept = starts_.find(base);
    if (kept != starts_.end()) return kept->second;
    std::string path(base);
    FolderRef folder;
    if (path.empty()) {
        folder = makeFolder(AT_FDCWD, "");
    } else {
        int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fail(errno, purpose.what, purpose.written, path, false);
        folder = makeFolder(fd, path);
    }
    return starts_.emplace(std::move(path), std::move(folder)).first->second;
}

Found PathWalker::walk(const HostPathPlan& plan, bool matchCase, const WalkPurpose& purpose) {
    std::size_t n = plan.components.size();
    std::size_t folders = n == 0 ? 0 : n - 1;
    const std::string names = joinComponents(plan.components, 0, n);
    std::size_t from = 0;
    const FolderRef* kept = deepestKept(plan.base, names, matchCase, from);
    FolderRef folder = kept != nullptr ? *kept : start(plan, purpose);
    // The components of the kept folder: its names, each followed by a separator.
    std::size_t depth = static_cast<std::size_t>(
        std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(from), '/'));
    if (depth + 1 < folders) {  // one folder more is the look-up below
        std::string rest = joinComponents(plan.components, depth, folders);
        int fd = openWholeAt(folder->fd.get(), rest.c_str(), O_PATH | O_DIRECTORY);
        if (fd >= 0) {
            folder = makeFolder(fd, join(folder->host, rest));
            depth = folders;
            keep(folderKey(plan, depth, matchCase), folder, depth);
        }
    }
    for (; depth < folders; ++depth) {
        FolderRef next = enter(folder, plan.components[depth], matchCase, purpose, 0);
        if (!next) missingFolder(*folder, plan.components, depth, purpose);
        folder = std::move(next);
        keep(folderKey(plan, depth + 1, matchCase), folder, depth + 1);
    }
    if (n == 0) {
        Found found{folder, ".", folder->host.empty() ? "." : folder->host, true, {}};
        if (::fstat(folder->fd.get(), &found.st) != 0) ::stat(".", &found.st);
        return found;
    }
    return finish(folder, plan.components[n - 1], matchCase, purpose, 0);
}

FolderRef PathWalker::enter(const FolderRef& folder, const std::string& name, bool matchCase,
                            const WalkPurpose& purpose, int depth) {
    constexpr int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    std::string found = name;
    std::optional<std::string> listed = matchCase ? matchInListing(*folder, name) : std::nullopt;
    if (listed) {
        if (listed->empty()) return nullptr;
        found = *listed;
    }
    std::string host = join(folder->host, found);
    int fd = ::openat(folder->fd.get(), found.c_str(), flags);
    if (fd >= 0) return makeFolder(fd, host);
    int error = errno;
    std::string upper = asciiUpperCase(name);
    if (error == ENOENT && !listed && matchCase && upper != name) {
        fd = ::openat(folder->fd.get(), upper.c_str(), flags);
        error = errno;
        if (fd >= 0 || error != ENOENT) {
            found = upper;
            host = join(folder->host, found);
            noteCaseMatch(*folder, purpose);
        }
        if (fd >= 0) return makeFolder(fd, host);
    }
    if (error == ENOENT && !listed && matchCase) {
        std::optional<Match> match = matchName(*folder, name, matchCase, true, purpose);
        if (!match) return nullptr;
        found = match->name;
        host = join(folder->host, found);
        fd = ::openat(folder->fd.get(), found.c_str(), flags);
        if (fd >= 0) return makeFolder(fd, host);
        error = errno;
    }
    if (error == ENOENT) return nullptr;
    if (error != ENOTDIR && error != ELOOP) fail(error, purpose.what, purpose.written, host, false);
    struct stat st {};
    if (::fstatat(folder->fd.get(), found.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode)) {
        refuse(errc::pathNotFound, purpose.what, purpose.written, host, "not a folder");
    }
    Found target = followLink(folder, found, purpose, depth + 1);
    if (!target.exists || !S_ISDIR(target.st.st_mode)) {
        refuse(errc::pathNotFound, purpose.what, purpose.written, host,
               "the link does not lead to a folder");
    }
    fd = ::openat(target.folder->fd.get(), target.name.c_str(), flags);
    if (fd < 0) fail(errno, purpose.what, purpose.written, target.host, false);
    return makeFolder(fd, target.host);
}

Found PathWalker::finish(const FolderRef& folder, const std::string& name, bool matchCase,
                         const WalkPurpose& purpose, int depth) {
    std::optional<Match> match = matchName(*folder, name, matchCase, false, purpose);
    if (!match) return {folder, name, join(folder->host, name), false, {}};
    if (S_ISLNK(match->st.st_mode)) return followLink(folder, match->name, purpose, depth + 1);
    return {folder, match->name, join(folder->host, match->name), true, match->st};
}

Found PathWalker::followLink(const FolderRef& folder, const std::string& name,
                             const WalkPurpose& purpose, int depth) {
    std::string host = join(folder->host, name);
    if (depth > mostLinks) fail(ELOOP, purpose.what, purpose.written, host);
    struct stat link {};
    if (::fstatat(folder->fd.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(errno, purpose.what, purpose.written, host);
    }
    struct stat target {};
    bool targetFound = ::fstatat(folder->fd.get(), name.c_str(), &target, 0) == 0;
    std::string text = readLinkText(folder->fd.get(), name);
    uid_t owner = link.st_uid;
    bool trusted = owner != nobody &&
                   (owner == 0 || owner == ::geteuid() || (targetFound && target.st_uid == owner));
    if (!trusted) {
        refuse(errc::permissionDenied, purpose.what, purpose.written, host,
               "the symbolic link " + host + " is owned by user " + std::to_string(owner) +
                   " and points to " + text +
                   (targetFound ? ", owned by user " + std::to_string(target.st_uid)
                                : ", which does not exist") +
                   "; a link is followed only when its owner is root, the effective user or "
                   "the owner of what it points to");
    }
    std::vector<std::string> components = splitLinkText(text);
    FolderRef from = folder;
    if (text.starts_with('/')) {
        int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fail(errno, purpose.what, purpose.written, "/");
        from = makeFolder(fd, "/");
    }
    if (components.empty()) {
        Found found{from, ".", from->host.empty() ? "." : from->host, true, {}};
        ::fstat(from->fd.get(), &found.st);
        return found;
    }
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        FolderRef next = enter(from, components[i], false, purpose, depth);
        if (!next) missingFolder(*from, components, i, purpose);
        from = std::move(next);
    }
    return finish(from, components.back(), false, purpose, depth);
}

std::optional<PathWalker::Match> PathWalker::matchName(const Folder& folder,
                                                       const std::string& name, bool matchCase,
                                                       bool exactTried,
                                                       const WalkPurpose& purpose) {
    Match match;
    auto look = [&](const std::string& candidate) {
        if (::fstatat(folder.fd.get(), candidate.c_str(), &match.st, AT_SYMLINK_NOFOLLOW) == 0) {
            match.name = candidate;
            return true;
        }
        if (errno != ENOENT) {
            fail(errno, purpose.what, purpose.written, join(folder.host, candidate), false);
        }
        return false;
    };
    if (matchCase) {
        if (std::optional<std::string> listed = matchInListing(folder, name)) {
            if (!listed->empty() && look(*listed)) return match;
            return std::nullopt;
        }
    }
    if (!exactTried && look(name)) return match;
    if (!matchCase) return std::nullopt;
    std::string upper = asciiUpperCase(name);
    if (upper != name && look(upper)) {
        noteCaseMatch(folder, purpose);
        return match;
    }
    Listing& listing = listingOf(folder, purpose);
    auto entry = listing.byUpperName.find(upper);
    if (entry == listing.byUpperName.end() || entry->second == name || entry->second == upper) {
        return std::nullopt;
    }
    if (look(entry->second)) return match;
    return std::nullopt;
}

const PathWalker::Listing* PathWalker::keptListing(const Folder& folder) {
    auto kept = listings_.find(folder.host.empty() ? "." : folder.host);
    if (kept == listings_.end()) return nullptr;
    struct stat now {};
    if (::fstat(folder.fd.get(), &now) != 0 || kept->second.changed.tv_sec != now.st_mtim.tv_sec ||
        kept->second.changed.tv_nsec != now.st_mtim.tv_nsec) {
        return nullptr;
    }
    return &kept->second;
}

std::optional<std::string> PathWalker::matchInListing(const Folder& folder, std::string_view name) {
    // Only such folders are listed early.
    if (folder.caseMatches < 2 || listings_.empty()) return std::nullopt;
    const Listing* listing = keptListing(folder);
    if (listing == nullptr) return std::nullopt;
    if (std::string exact(name); listing->names.count(exact) > 0) return exact;
    auto entry = listing->byUpperName.find(asciiUpperCase(name));
    return entry == listing->byUpperName.end() ? std::string() : entry->second;
}

void PathWalker::noteCaseMatch(const Folder& folder, const WalkPurpose& purpose) {
    (void)purpose;
    ++folder.caseMatches;
}

PathWalker::Listing& PathWalker::listingOf(const Folder& folder, const WalkPurpose& purpose) {
    std::string key = folder.host.empty() ? "." : folder.host;
    struct stat now {};
    bool known = ::fstat(folder.fd.get(), &now) == 0;
    auto kept = listings_.find(key);
    // A listing is used again only while the folder is unchanged since it was made.
    if (kept != listings_.end() && known && kept->second.changed.tv_sec == now.st_mtim.tv_sec &&
        kept->second.changed.tv_nsec == now.st_mtim.tv_nsec) {
        return kept->second;
    }
    FileDescriptor fd(::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        int error = errno;
        if (error == EMFILE || error == ENFILE) fail(error, purpose.what, purpose.written, key);
        refuse(errc::pathFileAccessError, purpose.what, purpose.written, key,
               "the folder can be entered but not listed, so no name in it can be matched "
               "without regard to case (" +
                   reasonOf(error) + ")");
    }
    Listing listing;
    listing.changed = now.st_mtim;
    int error = readNames(fd.get(), [&](std::string_view name) {
        if (name == "." || name == "..") return;
        listing.names.emplace(name);
        auto [it, added] = listing.byUpperName.try_emplace(asciiUpperCase(name), name);
        if (!added && name < it->second) it->second = name;
        if (isOwnTemporaryName(name)) listing.temporaries.emplace_back(name);
    });
    if (error != 0) fail(error, purpose.what, purpose.written, key);
    return listings_[key] = std::move(listing);
}

void PathWalker::removeStaleTemporaries(const Folder& folder, const WalkPurpose& purpose) {
    // Once a run: the files this run puts in the folder change it, and it need not be listed
    // again for this.
    if (!swept_.insert(folder.host.empty() ? "." : folder.host).second) return;
    Listing& listing = listingOf(folder, purpose);
    time_t now = ::time(nullptr);
    for (const std::string& name : listing.temporaries) {
        struct stat st {};
        if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (st.st_mtime > now - staleSeconds) continue;
        ::unlinkat(folder.fd.get(), name.c_str(), 0);
    }
}

std::string PathWalker::hostText(const HostPathPlan& plan) {
    std::string host = plan.base;
    for (const std::string& component : plan.components) {
        std::string exact = join(host, component);
        struct stat st {};
        if (::lstat(exact.c_str(), &st) == 0) {
            host = std::move(exact);
            continue;
        }
        std::string upper = join(host, asciiUpperCase(component));
        if (::lstat(upper.c_str(), &st) == 0) {
            host = std::move(upper);
            continue;
        }
        std::string match = component;
        try {
            Folder folder{FileDescriptor(::open(host.empty() ? "." : host.c_str(),
                                                O_PATH | O_DIRECTORY | O_CLOEXEC)),
                          host};
            if (folder.fd.get() >= 0) {
                Listing& listing = listingOf(folder, {"watching", component});
                auto entry = listing.byUpperName.find(asciiUpperCase(component));
                if (entry != listing.byUpperName.end()) match = entry->second;
            }
        } catch (const RunError&) {
            // An unlistable folder: the name as written; a run reports the folder itself.
        }
        host = join(host, match);
    }
    return host.empty() ? "." : host;
}

void PathWalker::forget() {
    folders_.clear();
    keptDepth_ = 0;
    lastFound_ = {};
    starts_.clear();
    listings_.clear();
    swept_.clear();
}

}  // namespace nodalyx
