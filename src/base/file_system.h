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
    /// 0 at the end of the file. Throws RunError on failure. A reader may read ahead: locks
    /// are asked about only over what it consumes (checkLocks).
    virtual std::size_t read(std::span<char> out) = 0;
    /// Throws RunError 70 when another process holds a lock that refuses reading over any of
    /// the `length` bytes at `offset`: bytes read that the reader has consumed. Bytes read
    /// ahead and never used are not asked about.
    virtual void checkLocks(std::uint64_t offset, std::uint64_t length) = 0;
    /// The path as the run wrote it, and the host path the file was found at: for diagnostics.
    virtual std::string_view pathAsWritten() const = 0;
    virtual std::string_view hostPath() const = 0;
};

/// A file of fixed-length records opened for reading.
class RecordFile {
public:
    virtual ~RecordFile() = default;
    /// Fills `out` with the bytes at `offset`; bytes past the end of the file read as 0.
    /// Throws RunError on failure.
    virtual void read(std::uint64_t offset, std::span<unsigned char> out) = 0;
    /// Says that the records of `length` bytes at `offsets` are about to be read: a file may
    /// read them now, in fewer reads. read() answers for each as before, its failure or a lock
    /// on its bytes reported when that record is read. Nothing here fails.
    virtual void readAhead(std::span<const std::uint64_t> offsets, std::size_t length) {
        (void)offsets;
        (void)length;
    }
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
    /// A symbolic link met on any path opened, created or replaced is followed only when its
    /// owner is root, the effective user or the owner of what it points to (never owner
    /// 65534); otherwise the operation is refused (70). A trusted link in place of a file is
    /// replaced where it points.
    virtual void replaceFiles(std::span<const FileContents> files) = 0;

    /// Replaces files named by host paths (outputs for the host's own programs, such as a web
    /// server), all or none as replaceFiles does; the paths are used as written, never mapped
    /// as DOS paths and never matched without regard to case.
    virtual void replaceHostFiles(std::span<const FileContents> files) = 0;

    /// Removes leftover temporary files of this program's own naming, owned by the effective
    /// user and unchanged for more than ten minutes, from each folder that holds one of the
    /// files named (DOS paths, then host paths). Nothing here fails: a folder that cannot be
    /// reached is left alone, and writing there reports it.
    virtual void removeStaleTemporaries(std::span<const std::string> dosPaths,
                                        std::span<const std::string> hostPaths) {
        (void)dosPaths;
        (void)hostPaths;
    }

    /// Drops what the file system keeps between operations (directory listings, folders
    /// found): called as a run or a rebuild starts, so that nothing is kept longer than one.
    virtual void forgetListings() {}

    /// The host path a DOS path names, for watching it for changes: names matched without
    /// regard to case where no exact match exists. Throws RunError 76 for an unmapped drive.
    virtual std::string hostPathOf(std::string_view path) = 0;
};

}  // namespace nodalyx
