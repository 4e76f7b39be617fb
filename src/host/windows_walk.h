// How a path is walked on Windows so that no decision rests on a name that can change after it
// was checked: the start opened by its text, then every folder and link on the way opened
// itself, one name at a time, relative to the folder handle already held (never by a path text
// the system would walk again); a link's owner and target read from the link's own handle, its
// target walked the same way, and the object it leads to judged by the very handle the caller
// then reads or writes. The system calls are behind PathHandles, so that the walk is tested on
// any host.
//
// Why names are opened relative to held handles (NtCreateFile with RootDirectory) rather than
// by full path texts while every folder is held: a handle keeps naming the object it was opened
// on, whatever is renamed or swapped meanwhile, whereas a full path text is walked by the
// system once more, name by name, after the check. Holding the folders stops renames of them,
// but an empty held folder could still be made a junction in place by its owner, and the text
// would then lead through it; a relative open starts in the folder its handle holds, never at
// the folder's name.
//
// The folders and the links on the way are still held without FILE_SHARE_DELETE, and this is
// where a run departs from sharing deleting: on a network share the redirector sends a relative
// open to the server as the folder's path text and the name, so there it is the share mode of
// the folders held that keeps their names from changing. While a run holds them, for the
// milliseconds it reads or writes the files below, the BBS cannot rename or remove those
// folders (its attempt is a sharing violation). The files read or written, and a link in a
// file's own place (whose name is never used again once its target was read from its handle),
// share deleting as the BBS's nodes expect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nodalyx {

using HandleId = std::uintptr_t;              ///< a system handle; 0 is none
using OwnerSid = std::vector<unsigned char>;  ///< a security identifier; empty when unknown

/// What a name is opened for.
enum class OpenFor {
    passing,  ///< a folder on the way, or a link: its attributes and owner
    looking,  ///< the object at the end of the path, to judge it: its attributes and owner
    reading,  ///< an ordinary file at the end of the path, to read it
};

/// What an open handle refers to.
struct HandleFacts {
    bool folder = false;
    bool link = false;          ///< a symbolic link or junction: a reparse point for another name
    bool otherReparse = false;  ///< a reparse point of another kind (a cloud file's placeholder)
    bool hidden = false;
    bool system = false;
    bool readOnly = false;
    std::uint64_t volume = 0;  ///< with `index`, which file it is
    std::uint64_t index = 0;

    bool sameFile(const HandleFacts& other) const {
        return volume == other.volume && index == other.index;
    }
};

/// The system calls of the walk. What is opened for passing is held sharing reading and writing;
/// everything else shares deleting too.
class PathHandles {
public:
    virtual ~PathHandles() = default;
    /// The full path the system makes of `path` (OEM text): its start and every name. Empty
    /// with `error` set when it cannot.
    virtual std::wstring fullPathOf(std::string_view path, std::uint32_t& error) = 0;
    /// Opens a start ("C:\", "\\server\share\") by its text, as the system finds it. 0 with
    /// `error` set when it cannot.
    virtual HandleId openStart(std::wstring_view start, OpenFor purpose, std::uint32_t& error) = 0;
    /// Opens the one name `name` in `folder`: a link itself when `itself`, else what a reparse
    /// point stands for. 0 with `error` set when it cannot.
    virtual HandleId openIn(HandleId folder, std::wstring_view name, OpenFor purpose, bool itself,
                            std::uint32_t& error) = 0;
    /// Whether a failed open found nothing of that name.
    virtual bool isMissing(std::uint32_t error) const = 0;
    /// What `handle` refers to; the system's error, or 0.
    virtual std::uint32_t factsOf(HandleId handle, HandleFacts& facts) = 0;
    /// The owner of what `handle` refers to; empty when it cannot be read.
    virtual OwnerSid ownerOf(HandleId handle) = 0;
    /// The reparse data of the link `handle` refers to; empty when it cannot be read.
    virtual std::vector<unsigned char> reparseDataOf(HandleId handle) = 0;
    /// Whether links owned by `owner` are followed wherever they lead: the user this program
    /// runs as, the Administrators group, SYSTEM.
    virtual bool trustedOwner(const OwnerSid& owner) const = 0;
    virtual void close(HandleId handle) = 0;
    /// Throws the RunError for the system's `error` met while `what` `written`.
    [[noreturn]] virtual void fail(std::uint32_t error, std::string_view what,
                                   std::string_view written) = 0;
    /// Throws the RunError for a folder on the way that is missing, or is not a folder.
    [[noreturn]] virtual void failMissingFolder(std::string_view what,
                                                std::string_view written) = 0;
    /// System text in the BBS's code page, for messages.
    virtual std::string shown(std::wstring_view text) const = 0;
};

/// A handle the walk opened, closed when dropped.
class HeldHandle {
public:
    HeldHandle(PathHandles& sys, HandleId id) : sys_(&sys), id_(id) {}
    HeldHandle(HeldHandle&& other) noexcept : sys_(other.sys_), id_(std::exchange(other.id_, 0)) {}
    HeldHandle& operator=(HeldHandle&& other) noexcept {
        std::swap(sys_, other.sys_);
        std::swap(id_, other.id_);
        return *this;
    }
    HeldHandle(const HeldHandle&) = delete;
    HeldHandle& operator=(const HeldHandle&) = delete;
    ~HeldHandle() {
        if (id_ != 0) sys_->close(id_);
    }
    HandleId get() const { return id_; }
    HandleId release() { return std::exchange(id_, 0); }

private:
    PathHandles* sys_;
    HandleId id_;
};

/// Where a path leads once trusted links are followed: the folder that holds the object, the
/// object's name there, and the object itself, opened. Every handle opened on the way is held
/// here, so that none of them can come to stand for another file while it is used.
struct Walked {
    std::vector<HeldHandle> held;  ///< every folder, link and object opened on the way
    HandleId folder = 0;  ///< the folder that holds the object; 0 when the path is a start alone
    std::wstring name;    ///< the object's name in `folder`, as the path or a link spells it
    std::wstring host;    ///< the path walked, links replaced by where they lead: for messages
    HandleId object = 0;  ///< the object opened as asked, one of `held`; 0 when none is there
    HandleFacts facts;    ///< what `object` is; never a link

    bool exists() const { return object != 0; }
    /// Hands the object's handle over; the caller closes it.
    HandleId takeObject();
};

/// Walks paths by the link rule: a symbolic link or junction met on a path is followed only
/// when its owner is trusted (PathHandles::trustedOwner) or owns what it finally leads to;
/// otherwise, and for a link of a kind the system does not follow, the walk throws RunError 70.
/// The start of a path (a drive's root, a share) is opened as the system finds it: it is the
/// sysop's own mapping. A missing or non-folder name on the way is RunError 76 (through
/// PathHandles::failMissingFolder); a missing last name gives a Walked that does not exist, in
/// the folder where it would be created.
class WindowsWalk {
public:
    explicit WindowsWalk(PathHandles& sys) : sys_(sys) {}

    /// Walks `path` (OEM text) and opens its last name for `purpose`; `what` names the
    /// operation in messages ("opening", "writing").
    Walked walk(std::string_view path, OpenFor purpose, std::string_view what);

private:
    PathHandles& sys_;
};

}  // namespace nodalyx
