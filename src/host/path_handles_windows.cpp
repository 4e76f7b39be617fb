/*
 * Carries out the system calls of a path walk on Windows, where each name is opened relative to a
 * folder handle already held rather than by a full path. A walk starts from a full path opened
 * with openStart and goes down with openIn; the handles got that way are then asked for their
 * attributes, owner and link data, and are given back through close. The class keeps no state of
 * its own, so the caller owns each handle. Errors travel as system error codes, with native status
 * values translated first.
 */
#include "host/path_handles_windows.h"

#include <windows.h>

#include <aclapi.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "host/host_errors_windows.h"
#include "host/oem_text_windows.h"

// Documented with the driver kit's ZwQueryDirectoryFile, exported by ntdll; winternl.h leaves
// it out.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID apcContext, PIO_STATUS_BLOCK io, PVOID out,
                                               ULONG length, FILE_INFORMATION_CLASS kind,
                                               BOOLEAN singleEntry, PUNICODE_STRING name,
                                               BOOLEAN restart);

namespace nodalyx {

namespace {

// The length is read from the SID itself, so it must be a valid one. The copy outlives the buffer
// that the pointer leads into.
OwnerSid copyOf(PSID sid) {
    const unsigned char* bytes = static_cast<const unsigned char*>(sid);
    return OwnerSid(bytes, bytes + GetLengthSid(sid));
}

/// The user this process runs as.
const OwnerSid& processUser() {
    // Looked up once, on first use. If the lookup fails the result stays empty for the life of the
    // process and matches no owner, since trustedOwner turns empty owners away first.
    static const OwnerSid user = [] {
        HANDLE token = nullptr;
        OwnerSid sid;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
        DWORD size = 0;
        // This call is meant to fail: it only reports the size needed, because the SID follows the
        // structure and varies in length.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            sid = copyOf(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
        }
        CloseHandle(token);
        return sid;
    }();
    return user;
}

// Failure becomes 0, so callers test for 0 and not for the system's invalid value. Passing 0 back
// through handleOf gives a null handle.
HandleId idOf(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<HandleId>(h);
}

/// What a walk asks of a handle: a file to read, or only what it is and who owns it.
ACCESS_MASK accessFor(OpenFor purpose) {
    return purpose == OpenFor::reading ? GENERIC_READ
                                       : READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
}

/// A folder or link on the way is held sharing no deleting; the object at the end shares it.
DWORD shareFor(OpenFor purpose) {
    return purpose == OpenFor::passing ? shareAllButDeleting : shareEverything;
}

/// A folder this user may pass through but not read the permissions of is opened without
/// them: its owner is then unknown, and a link that leads to it is followed only when the
/// link's own owner is trusted.
bool retryWithoutOwner(OpenFor purpose, DWORD error) {
    // Reading is left out because the second attempt asks for attributes only, and such a handle
    // could not read the file's data.
    return purpose != OpenFor::reading && error == ERROR_ACCESS_DENIED;
}

}  // namespace

HANDLE openInFolder(HANDLE folder, std::wstring_view name, ACCESS_MASK access, DWORD share,
                    ULONG disposition, ULONG options, DWORD& error) {
    // The length below is a 16-bit count of bytes: 32767 characters make 65534 and fit, while
    // 32768 would make 65536 and wrap to 0.
    if (name.size() > 32767) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING text;
    // The string is counted, so the view needs no NUL after it.
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    // Synchronous handles need SYNCHRONIZE, so it is added here whatever the caller asks for.
    NTSTATUS status =
        NtCreateFile(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                     share, disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    // Negative statuses are warnings and errors; zero and above mean that the handle was opened.
    if (status < 0) {
        error = RtlNtStatusToDosError(status);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

DWORD renameInto(HANDLE file, HANDLE folder, std::wstring_view name) {
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    const std::size_t size = offsetof(FILE_RENAME_INFORMATION, FileName) + nameBytes;
    // The division rounds down and the extra element makes up for it: in a 64-bit build the name
    // starts at byte 20, so five characters need 30 bytes, and 30 / 8 + 1 gives 4 elements, or 32
    // bytes.
    std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1);  // aligned, zeroed
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    // The name is taken relative to the held folder, so the file lands there even if the folder's
    // path has since come to mean something else.
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<ULONG>(nameBytes);
    std::memcpy(info->FileName, name.data(), nameBytes);
    IO_STATUS_BLOCK io{};
    NTSTATUS status =
        NtSetInformationFile(file, &io, info, static_cast<ULONG>(size), FileRenameInformation);
    return status < 0 ? RtlNtStatusToDosError(status) : 0;
}

bool listedAttributes(HANDLE folder, std::wstring_view name, DWORD& attributes) {
    DWORD error = 0;
    // A listing handle of its own, opened on the held folder itself (an empty name): a listing
    // keeps the first name it was asked for.
    OwnedHandle list(openInFolder(folder, L"", FILE_LIST_DIRECTORY, shareEverything, FILE_OPEN,
                                  FILE_DIRECTORY_FILE, error));
    if (list.get() == INVALID_HANDLE_VALUE || name.size() > 32767) return false;
    std::vector<std::uint64_t> buffer(1024);  // aligned for the entry's numbers
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    IO_STATUS_BLOCK io{};
    // A single entry is requested, so the buffer needs room for just 64 fixed bytes and one name.
    // The scan is told to start from the beginning of the folder.
    NTSTATUS status =
        NtQueryDirectoryFile(list.get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                             static_cast<ULONG>(buffer.size() * sizeof(buffer[0])),
                             FileDirectoryInformation, TRUE, &text, TRUE);
    if (status < 0) return false;
    attributes = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(buffer.data())->FileAttributes;
    return true;
}

std::wstring WindowsPathHandles::fullPathOf(std::string_view path, std::uint32_t& error) {
    std::wstring given = wideFromOem(path);
    // With no buffer the call returns the size including the NUL; with one that fits, the length
    // without it. For a six-character path that is 7, then 6. A second result not below the
    // buffer's size means the path grew in between, and is reported as too long.
    DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    if (n > 0) n = GetFullPathNameW(given.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) {
        error = n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        return {};
    }
    full.resize(n);
    return full;
}

HandleId WindowsPathHandles::openStart(std::wstring_view start, OpenFor purpose,
                                       std::uint32_t& error) {
    const std::wstring text(start);
    auto open = [&](ACCESS_MASK access) {
        // Backup semantics are what allow a folder to be opened here. Links are followed, since
        // the flag for opening a reparse point itself is not given.
        return CreateFileW(text.c_str(), access, shareFor(purpose), nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    };
    HANDLE h = open(accessFor(purpose));
    // The error is read straight after the failed open, before another call can replace it. If the
    // retry fails too, its own error is the one reported.
    if (h == INVALID_HANDLE_VALUE && retryWithoutOwner(purpose, GetLastError())) {
        h = open(FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    }
    if (h == INVALID_HANDLE_VALUE) error = GetLastError();
    return idOf(h);
}

HandleId WindowsPathHandles::openIn(HandleId folder, std::wstring_view name, OpenFor purpose,
                                    bool itself, std::uint32_t& error) {
    // With itself set, a link is opened as an object, so its owner and target can be examined;
    // otherwise the system follows it. A folder opened for reading fails.
    ULONG options = itself ? FILE_OPEN_REPARSE_POINT : 0;
    if (purpose == OpenFor::reading) options |= FILE_NON_DIRECTORY_FILE;
    DWORD failure = 0;
    HANDLE h = openInFolder(handleOf(folder), name, accessFor(purpose), shareFor(purpose),
                            FILE_OPEN, options, failure);
    if (h == INVALID_HANDLE_VALUE && retryWithoutOwner(purpose, failure)) {
        h = openInFolder(handleOf(folder), name, FILE_READ_ATTRIBUTES, shareFor(purpose), FILE_OPEN,
                         options, failure);
    }
    if (h == INVALID_HANDLE_VALUE) error = failure;
    return idOf(h);
}

std::uint32_t WindowsPathHandles::factsOf(HandleId handle, HandleFacts& facts) {
    BY_HANDLE_FILE_INFORMATION info{};
    // Both queries come before the first assignment to facts, so a failure leaves the caller's
    // facts as they were.
    if (!GetFileInformationByHandle(handleOf(handle), &info)) return GetLastError();
    const DWORD attributes = info.dwFileAttributes;
    DWORD tag = 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tagInfo{};
        if (!GetFileInformationByHandleEx(handleOf(handle), FileAttributeTagInfo, &tagInfo,
                                          sizeof tagInfo)) {
            return GetLastError();
        }
        tag = tagInfo.ReparseTag;
    }
    const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Name surrogates are reparse points that stand for another name, such as symbolic links and
    // junctions. Other reparse points set otherReparse instead, so the two are never both true.
    facts.link = reparse && IsReparseTagNameSurrogate(tag);
    facts.otherReparse = reparse && !facts.link;
    facts.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    facts.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.volume = info.dwVolumeSerialNumber;
    // The halves join into one number: high 1 and low 2 give 0x100000002. An index identifies a
    // file only together with its volume.
    facts.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return 0;
}

OwnerSid WindowsPathHandles::ownerOf(HandleId handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD result = GetSecurityInfo(handleOf(handle), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                   &owner, nullptr, nullptr, nullptr, &descriptor);
    // The owner points into the descriptor, so it must be copied before the descriptor is freed.
    // An empty result means that the owner is unknown.
    OwnerSid sid = result == ERROR_SUCCESS && owner != nullptr ? copyOf(owner) : OwnerSid{};
    LocalFree(descriptor);
    return sid;
}

std::vector<unsigned char> WindowsPathHandles::reparseDataOf(HandleId handle) {
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD n = 0;
    if (!DeviceIoControl(handleOf(handle), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &n, nullptr)) {
        return {};
    }
    // Cut to the bytes actually returned, so that a parser can take the vector's size as the limit
    // of the data.
    data.resize(n);
    return data;
}

bool WindowsPathHandles::trustedOwner(const OwnerSid& owner) const {
    // This must come first: an empty owner would equal an empty processUser(), and the checks
    // below need a real SID to read.
    if (owner.empty()) return false;
    PSID sid = const_cast<unsigned char*>(owner.data());
    return owner == processUser() || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           IsWellKnownSid(sid, WinLocalSystemSid);
}

void WindowsPathHandles::fail(std::uint32_t error, std::string_view what,
                              std::string_view written) {
    // The qualification matters: a bare fail would find this member and call itself without end.
    nodalyx::fail(error, what, written);
}

void WindowsPathHandles::failMissingFolder(std::string_view what, std::string_view written) {
    nodalyx::fail(ERROR_PATH_NOT_FOUND, what, written);
}

std::string WindowsPathHandles::shown(std::wstring_view text) const {
    return oemFromWide(text);
}

}  // namespace nodalyx
