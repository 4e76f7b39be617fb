// Windows paths and links as text: a full path taken apart into its start (a drive's root, a
// share) and the names below it, and the target a symbolic link or junction names, decoded from
// its reparse data. Plain text work with no system call, built for every host so that it is
// tested on any of them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nodalyx {

/// A Windows path taken apart: the start, which is opened by its text, and the names below it.
struct WindowsPathParts {
    std::wstring start;               ///< "C:\", "\\server\share\", "\\?\Volume{...}\"
    std::vector<std::wstring> names;  ///< the names below the start; empty ones left out
    bool endsInSeparator = false;     ///< a separator follows the last name: it is a folder
};

/// Takes apart a full path as GetFullPathNameW makes it ("C:\SF\WHO.CFG", "\\server\share\SF")
/// or as the "\\?\" and "\\.\" forms write it ("\\?\C:\SF", "\\?\UNC\server\share\SF",
/// "\\?\Volume{...}\SF"). A device path with no name below it ("\\.\NUL") is a start alone.
/// Only the backslash separates names: the system has already turned slashes into backslashes,
/// and in the "\\?\" forms a slash is no separator.
WindowsPathParts splitWindowsPath(std::wstring_view full);

/// The reparse tags of the two kinds of link the system follows on a path.
constexpr std::uint32_t symbolicLinkTag = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK
constexpr std::uint32_t junctionTag = 0xA0000003;      // IO_REPARSE_TAG_MOUNT_POINT

/// Where a link points, as its reparse data says.
struct LinkTarget {
    enum class Kind {
        absolute,  ///< from a start of its own: `parts` holds the start and the names
        fromRoot,  ///< from the start of the path that holds the link ("\SF\DISPLAY")
        relative,  ///< from the folder that holds the link; names may be "." and ".."
        unknown,   ///< another tag, data that does not add up, or a target in a form not followed
    };
    Kind kind = Kind::unknown;
    WindowsPathParts parts;
    std::wstring text;  ///< the target as the link shows it (its print name), for messages
};

/// Decodes the reparse data of a link (the layout of REPARSE_DATA_BUFFER, little-endian, as
/// FSCTL_GET_REPARSE_POINT returns it). A symbolic link is relative when its flag says so; any
/// other target, and a junction's, is an NT path "\??\..." that names its own start.
LinkTarget linkTargetOf(std::span<const unsigned char> data);

}  // namespace nodalyx
