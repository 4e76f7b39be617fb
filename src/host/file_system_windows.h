// The Windows host file system: DOS paths as they are, walked by handles, opened with full
// sharing.
#pragma once

#include <string>

#include "base/file_system.h"
#include "host/path_handles_windows.h"
#include "host/windows_walk.h"

namespace nodalyx {

/// The Windows file system: DOS paths go to the system as they are (its own drive letters,
/// names without case, short 8.3 names), every open shares reading, writing and deleting as the
/// BBS's nodes expect, and the system's sharing and lock violations are "permission denied".
/// Every path is walked by the link rule (WindowsWalk): what is read or replaced is the object
/// the walk judged, by its handle.
class WindowsFileSystem : public FileSystem {
public:
    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override;
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override;
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override;
    void replaceFiles(std::span<const FileContents> files) override;
    /// Host paths and DOS paths are the same thing here.
    void replaceHostFiles(std::span<const FileContents> files) override { replaceFiles(files); }
    std::string hostPathOf(std::string_view path) override { return std::string(path); }

    /// For the configuration check: throws the RunError with which replaceFiles would fail for
    /// `path`, as far as the system tells without a write (links, a directory or a read-only
    /// file in its place, the file opened for writing and closed unchanged, a folder that takes
    /// no new file). Byte-range locks are not seen: asking about them takes one.
    void probeReplacement(std::string_view path);
    /// The same for the record file `path`, created when missing: its folder must take a file.
    void probeCreation(std::string_view path);

private:
    /// A file opened for reading at the end of a walk.
    HANDLE openForReading(std::string_view path, bool createMissing);

    WindowsPathHandles handles_;
    WindowsWalk walk_{handles_};
};

}  // namespace nodalyx
