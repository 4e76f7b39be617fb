// Questions about a board's folders that the configuration check asks and a run never does:
// is a drive mapped, is a folder there and writable, which names differ only in case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nodalyx {

/// Looks at DOS paths without opening, creating or changing anything. The host layer
/// implements it; tests use the in-memory file system.
class FileInspector {
public:
    virtual ~FileInspector() = default;

    /// The variable that would map the drive `path` names ("NODALYX_DRIVE_D") when that drive
    /// has no host directory; empty when the drive is mapped or the path names no drive.
    virtual std::string unmappedDriveVariable(std::string_view path) = 0;

    /// Whether `path` names an existing directory.
    virtual bool isDirectory(std::string_view path) = 0;

    /// Whether this process may make and replace files in the directory `path`.
    virtual bool isWritableDirectory(std::string_view path) = 0;

    /// Whether `path` is an existing file that nobody may write (no write permission at all,
    /// or the read-only attribute), which a run refuses to replace.
    virtual bool isReadOnlyFile(std::string_view path) = 0;

    /// The names in the directory of `path` that equal its last name without regard to case,
    /// in byte order; empty when there is none or the directory cannot be read.
    virtual std::vector<std::string> caseVariants(std::string_view path) = 0;
};

}  // namespace nodalyx
