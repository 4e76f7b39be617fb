/*
 * Decides whether the links on a path may be followed, and finds where a link ends up. The check
 * makes the path absolute, then walks it from the root one name at a time, comparing the owner of
 * each link it meets with the process's user, the administrators and the owner of the target.
 * Owners are held as copied SID bytes, so plain vector comparison works and an empty vector means
 * "unknown". Paths come in and go out as OEM text and are wide in between.
 */
#include "host/reparse_points_windows.h"

#include <windows.h>

#include <aclapi.h>

#include <vector>

#include "base/run_error.h"
#include "host/oem_text_windows.h"

namespace nodalyx {

namespace {

using SidBytes = std::vector<BYTE>;

// A SID varies in length and usually points into a buffer its caller is about to free, so its
// bytes are copied out.
SidBytes copyOf(PSID sid) {
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return SidBytes(bytes, bytes + GetLengthSid(sid));
}

/// The user this process runs as.
const SidBytes& processUser() {
    // Read once, at the first call, and kept for the life of the process. It stays empty when the
    // token cannot be read.
    static const SidBytes user = [] {
        HANDLE token = nullptr;
        SidBytes sid;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
        DWORD size = 0;
        // This call is expected to fail; it is made to learn the buffer size.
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

/// The owner of the link itself (`ofLink`) or of what it points to; empty when it cannot be
/// read (a target that is not there).
SidBytes ownerOf(const std::wstring& path, bool ofLink) {
    // Backup semantics are needed to open a folder at all. The reparse flag opens the link itself;
    // without it the system follows the link to its target.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (ofLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE h = CreateFileW(path.c_str(), READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD result = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                   nullptr, nullptr, &descriptor);
    CloseHandle(h);
    // `owner` points into `descriptor`, so it must be copied before LocalFree.
    SidBytes sid = result == ERROR_SUCCESS && owner != nullptr ? copyOf(owner) : SidBytes{};
    LocalFree(descriptor);
    return sid;
}

// Matches the Administrators group and SYSTEM themselves, not the account of a user who belongs to
// the group. `sid` must not be empty.
bool isAdministrator(SidBytes& sid) {
    return IsWellKnownSid(sid.data(), WinBuiltinAdministratorsSid) ||
           IsWellKnownSid(sid.data(), WinLocalSystemSid);
}

bool trusted(const std::wstring& link) {
    SidBytes owner = ownerOf(link, true);
    // An unknown owner is refused first. Otherwise an empty SID would equal an empty processUser()
    // or the empty owner of a missing target, and the link would pass.
    if (owner.empty()) return false;
    if (owner == processUser() || isAdministrator(owner)) return true;
    return owner == ownerOf(link, false);
}

/// Whether the name is a symbolic link or a junction: a reparse point that stands for another
/// name. Other reparse points (a cloud file's placeholder, say) are files of their own.
bool isLink(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    // The attributes tell that there is a reparse point but not its kind; the find data carries
    // the tag in dwReserved0.
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return true;  // a reparse point it cannot tell: a link
    FindClose(search);
    // No tag at all (Wine says so of the host's symbolic links): taken for a link.
    return found.dwReserved0 == 0 || IsReparseTagNameSurrogate(found.dwReserved0);
}

std::wstring fullPathOf(std::string_view path) {
    std::wstring given = wideFromOem(path);
    // With no buffer the call counts the terminating null, with one it does not: "C:\A" gives 5,
    // then 4, and the resize drops the extra character.
    DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (n == 0) return given;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(given.c_str(), n, full.data(), nullptr);
    full.resize(n);
    return full;
}

/// Where the names below the root begin: after "C:\" or after "\\server\share\".
std::size_t belowRoot(const std::wstring& full) {
    // "C:\DATA" gives 3 and "\\srv\pub\x" gives 10. A share with nothing after it gives the full
    // length, so the caller's walk has no names to check.
    if (full.size() >= 3 && full[1] == L':') return 3;
    if (full.compare(0, 2, L"\\\\") != 0) return 0;
    std::size_t share = full.find(L'\\', 2);
    std::size_t end =
        share == std::wstring::npos ? std::wstring::npos : full.find(L'\\', share + 1);
    return end == std::wstring::npos ? full.size() : end + 1;
}

}  // namespace

void checkReparsePoints(std::string_view path, std::string_view what) {
    std::wstring full = fullPathOf(path);
    // For "C:\A\B" the prefixes are "C:\A" and then "C:\A\B". Setting `at` to the separator lets
    // the loop's ++at step over it.
    for (std::size_t at = belowRoot(full); at < full.size(); ++at) {
        std::size_t end = full.find_first_of(L"\\/", at);
        if (end == std::wstring::npos) end = full.size();
        std::wstring prefix = full.substr(0, end);
        if (GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES) return;
        if (isLink(prefix) && !trusted(prefix)) {
            throw RunError(errc::permissionDenied,
                           std::string(what) + " " + std::string(path) + ": " +
                               oemFromWide(prefix) +
                               " is a link owned by neither this user, an administrator nor the "
                               "owner of what it points to");
        }
        at = end;
    }
}

std::string whereLinkLeads(std::string_view path) {
    std::wstring given = wideFromOem(path);
    if (!isLink(given)) return std::string(path);
    // Opening without the reparse flag makes the system follow the link. Access 0 is enough to ask
    // for the name and needs no right to read the contents.
    HANDLE h = CreateFileW(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string(path);
    std::wstring target(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, target.data(), static_cast<DWORD>(target.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    // A result as large as the buffer or larger is the size needed, not a length written.
    if (n == 0 || n >= target.size()) return std::string(path);
    target.resize(n);
    // The UNC form is tested first because it also begins with "\\?\". "\\?\UNC\srv\pub\F" becomes
    // "\\srv\pub\F", and "\\?\C:\F" becomes "C:\F".
    if (target.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        target = L"\\\\" + target.substr(8);
    } else if (target.compare(0, 4, L"\\\\?\\") == 0) {
        target = target.substr(4);
    }
    return oemFromWide(target);
}

}  // namespace nodalyx
