// The file system as the run sees it: DOS paths, files read as text or as records, and files
// replaced whole. The host layer implements it; tests use an in-memory one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace nodalyx {

/// A file opened for reading as text. The line rule lives above this; here are only bytes.
class TextFile {
public:
    virtual ~TextFile() = default;
    /// Reads up to `out.size()` bytes from the current position; returns how many were read,
    /// 0 at the end of the file. Throws RunError on failure (a lock conflict over those bytes).
    virtual std::size_t read(std::span<char> out) = 0;
    /// The host path the file was found at, for diagnostics.
    virtual const std::string& hostPath() const = 0;
};

/// A file of fixed-length records opened for reading.
class RecordFile {
public:
    virtual ~RecordFile() = default;
    /// Fills `out` with the bytes at `offset`; bytes past the end of the file read as 0.
    /// Throws RunError on failure.
    virtual void read(std::uint64_t offset, std::span<unsigned char> out) = 0;
};

/// One file to be written whole: its path (in DOS terms, or a host path for replaceHostFiles)
/// and its new contents.
struct FileContents {
    std::string path;
    std::string bytes;
};

/// The file system with DOS paths. Every failure throws RunError with the run-time error code
/// and a detail that names the path as written, the host path and the reason.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    /// Whether `path` names an ordinary file: read-only files count; directories, hidden and
    /// system files do not. A failed search is no error; when nothing is found and `whyNot`
    /// is given, it receives a short reason for the diagnostic line.
    virtual bool findOrdinaryFile(std::string_view path, std::string* whyNot) = 0;

    /// Opens an existing file for reading, shared: 53 when it is missing from an existing
    /// directory, 76 when a directory on the way is missing.
    virtual std::unique_ptr<TextFile> openTextFile(std::string_view path) = 0;

    /// Opens a record file for reading, shared; a missing file is first created empty (its
    /// directory must exist, else 76) and stays created whatever happens later.
    virtual std::unique_ptr<RecordFile> openRecordFile(std::string_view path) = 0;

    /// Replaces every file in `files` with its new contents, all or none: either each file
    /// holds exactly its new bytes, or (on a throw) each keeps its previous contents and no
    /// temporary file is left behind. An existing file found without regard to case keeps its
    /// name; a read-only file or a directory in its place is refused (75), a missing directory
    /// is 76, a file another process holds against writing is 70.
    virtual void replaceFiles(std::span<const FileContents> files) = 0;

    /// Replaces files named by host paths (outputs for the host's own programs, such as a web
    /// server), all or none as replaceFiles does; the paths are used as written, never mapped
    /// as DOS paths and never matched without regard to case.
    virtual void replaceHostFiles(std::span<const FileContents> files) = 0;

    /// The host path a DOS path names, for watching it for changes: names matched without
    /// regard to case where no exact match exists. Throws RunError 76 for an unmapped drive.
    virtual std::string hostPathOf(std::string_view path) = 0;
};

}  // namespace nodalyx
