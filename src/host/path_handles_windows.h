// The system calls of the Windows path walk: names opened relative to a held folder handle
// (NtCreateFile with RootDirectory, the only call that opens a name in a folder given by its
// handle), a handle's attributes, owner and reparse data; and the files the file system creates
// and renames in a folder a walk holds, by the same handles.
#pragma once

#include <windows.h>

#include <string_view>

#include "host/windows_walk.h"

namespace nodalyx {

/// The files read and written share reading, writing and deleting, as the BBS's nodes expect.
constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
/// The folders and links a walk holds on the way share no deleting, so that no one renames or
/// removes them while they are held (windows_walk.h says why).
constexpr DWORD shareAllButDeleting = FILE_SHARE_READ | FILE_SHARE_WRITE;

inline HANDLE handleOf(HandleId id) {
    return reinterpret_cast<HANDLE>(id);
}

/// Owns a file handle and closes it.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

/// Opens the one name `name` in the folder `folder` (NtCreateFile's sharing, disposition and
/// options), names matched as the system matches them: without regard to case, short 8.3 names
/// too. INVALID_HANDLE_VALUE with `error` set when it cannot.
HANDLE openInFolder(HANDLE folder, std::wstring_view name, ACCESS_MASK access, DWORD share,
                    ULONG disposition, ULONG options, DWORD& error);

/// Gives the file `file` (open with DELETE access) the name `name` in `folder`, replacing the
/// file of that name; the system's error, or 0.
DWORD renameInto(HANDLE file, HANDLE folder, std::wstring_view name);

/// The attributes the listing of `folder` gives `name`, as a DOS directory search sees them
/// (under Wine a name beginning with a dot is hidden only there, not by its handle). False when
/// the folder cannot be listed or has no such name.
bool listedAttributes(HANDLE folder, std::wstring_view name, DWORD& attributes);

/// The walk's system calls on Windows.
class WindowsPathHandles : public PathHandles {
public:
    std::wstring fullPathOf(std::string_view path, std::uint32_t& error) override;
    HandleId openStart(std::wstring_view start, OpenFor purpose, std::uint32_t& error) override;
    HandleId openIn(HandleId folder, std::wstring_view name, OpenFor purpose, bool itself,
                    std::uint32_t& error) override;
    bool isMissing(std::uint32_t error) const override { return error == ERROR_FILE_NOT_FOUND; }
    std::uint32_t factsOf(HandleId handle, HandleFacts& facts) override;
    OwnerSid ownerOf(HandleId handle) override;
    std::vector<unsigned char> reparseDataOf(HandleId handle) override;
    bool trustedOwner(const OwnerSid& owner) const override;
    void close(HandleId handle) override { CloseHandle(handleOf(handle)); }
    [[noreturn]] void fail(std::uint32_t error, std::string_view what,
                           std::string_view written) override;
    [[noreturn]] void failMissingFolder(std::string_view what, std::string_view written) override;
    std::string shown(std::wstring_view text) const override;
};

}  // namespace nodalyx
