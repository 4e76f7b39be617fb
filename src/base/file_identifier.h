// Which file a host path names, for telling whether two paths are one file: the identity the
// host gives a file (device and inode; volume and file index on Windows) and, for a name not
// there yet, the identity of the folder that would hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace nodalyx {

/// What the host tells one file or folder from another by.
struct FileIdentity {
    std::uint64_t device = 0;  ///< the device (on Windows the volume's serial number)
    std::uint64_t file = 0;    ///< the inode (on Windows the file index)
    bool operator==(const FileIdentity&) const = default;
};

/// Where a host path leads: what its last name names, when something is there, and the folder
/// that holds that name, when it can be reached.
struct HostPlace {
    std::optional<FileIdentity> file;    ///< a link's own identity: a last name is not followed
    std::optional<FileIdentity> folder;  ///< none for a last name of "", "." or ".."
    std::string name;                    ///< the last name, as written
};

/// Whether two places are one file: the same file, or one name in the same folder, the names
/// compared without regard to the case of ASCII letters as the BBS's DOS names are matched
/// (so a name not there yet is the file it will be once made, on any host).
inline bool samePlace(const HostPlace& a, const HostPlace& b) {
    if (a.file && b.file && *a.file == *b.file) return true;
    return a.folder && b.folder && *a.folder == *b.folder && sameNameIgnoringCase(a.name, b.name);
}

/// Finds the places of host paths. The host layer implements it; tests use the in-memory file
/// system.
class FileIdentifier {
public:
    virtual ~FileIdentifier() = default;

    /// Where `hostPath` leads, looked up from descriptors that are opened only to be asked
    /// about (never to read or write) and never through a link in the last name. Nothing here
    /// fails: what cannot be reached is left out of the place.
    virtual HostPlace placeOf(std::string_view hostPath) = 0;
};

}  // namespace nodalyx
