// Questions about a board's folders and files that the configuration check asks and a run
// never does: is a drive mapped, is a folder there and writable, which names differ only in
// case, and would a run's write succeed, asked without writing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodalyx {

/// Looks at DOS paths without opening anything for writing, creating or changing anything.
/// Paths are walked as a run walks them: names matched without regard to case, links judged
/// by the run's rule. The host layer implements it; tests use the in-memory file system.
class FileInspector {
public:
    virtual ~FileInspector() = default;

    /// The variable that would map the drive `path` names ("NODALYX_DRIVE_D") when that drive
    /// has no host directory; empty when the drive is mapped or the path names no drive.
    virtual std::string unmappedDriveVariable(std::string_view path) = 0;

    /// Whether `path` names an existing directory that a run reaches.
    virtual bool isDirectory(std::string_view path) = 0;

    /// Whether this process may make and replace files in the directory `path`.
    virtual bool isWritableDirectory(std::string_view path) = 0;

    /// The names in the directory of `path` that equal its last name without regard to case,
    /// in byte order; empty when there is none or the directory cannot be read.
    virtual std::vector<std::string> caseVariants(std::string_view path) = 0;

    /// Throws the RunError with which a run would fail to replace the file `path` with
    /// `length` new bytes, as far as that is known without writing: a folder missing on the
    /// way (76), a link not followed or another process's lock (70), a directory or a
    /// read-only file in its place, a file or folder this user may not write (75).
    virtual void probeReplacement(std::string_view path, std::uint64_t length) = 0;

    /// Throws the RunError with which a run would fail to create the record file `path` when
    /// it is missing: its folder takes no new file from this user (75). Nothing when the file
    /// is there.
    virtual void probeCreation(std::string_view path) = 0;
};

}  // namespace nodalyx
