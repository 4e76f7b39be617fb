// The in-memory file system of the tests and fuzz targets: DOS paths in a map.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/file_identifier.h"
#include "base/file_inspector.h"
#include "base/file_system.h"

namespace nodalyx {

/// A file system held in memory, for tests and fuzzing. Paths are DOS paths compared without
/// regard to case, with both separators and runs of them alike ("d:/sf\\x" is "D:\SF\X").
/// Directories must be made before files can live in them; the current directory ("") and the
/// root ("\") always exist. It can refuse a file as another process would (locked, read-only)
/// and can fail the k-th file operation of a run with a chosen error code.
class MemoryFileSystem : public FileSystem, public FileInspector, public FileIdentifier {
public:
    struct File {
        std::string bytes;
        bool readOnly = false;
        bool locked = false;  ///< held by another process in a mode that refuses us
        bool hidden = false;
        /// Byte ranges (offset, length) another process has locked against reading.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> lockedBytes;
        /// Whether any of the `length` bytes at `offset` is in a locked range.
        bool lockedOver(std::uint64_t offset, std::uint64_t length) const;
    };

    /// The normal form of a DOS path under which files are kept.
    static std::string normalise(std::string_view path);

    /// Makes a directory and every directory above it.
    void addDirectory(std::string_view path);
    /// Puts a file (making its directory).
    File& addFile(std::string_view path, std::string bytes);
    /// Takes a file away.
    void removeFile(std::string_view path) { files_.erase(normalise(path)); }
    /// The file at `path`, or nullptr.
    const File* file(std::string_view path) const;
    File* file(std::string_view path);
    /// Every file, by its normal path.
    const std::map<std::string, File>& files() const { return files_; }

    /// Makes the `operationNumber`-th file operation from now (counted from 1) throw `code`.
    void failOperation(int operationNumber, int code);
    /// File operations made so far (opens, reads and replacements; searches do not count).
    int operationCount() const { return operations_; }
    /// Paths of record files created empty because they were missing.
    const std::vector<std::string>& createdFiles() const { return created_; }

    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override;
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override;
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override;
    void replaceFiles(std::span<const FileContents> files) override;
    /// Host files are kept apart from the DOS ones, by their path exactly as written.
    void replaceHostFiles(std::span<const FileContents> files) override;
    /// The contents of a host file written by replaceHostFiles, or nullptr.
    const std::string* hostFile(const std::string& path) const;
    std::string hostPathOf(std::string_view path) override { return normalise(path); }

    /// For the inspector: a drive letter that has no host directory, which does not change
    /// what the file operations do; a directory that cannot take new files, where a record file
    /// is not created and no file replaced (75).
    void unmapDrive(char letter) { unmappedDrives_.insert(asciiUpper(letter)); }
    void makeDirectoryReadOnly(std::string_view path) {
        readOnlyDirectories_.insert(normalise(path));
    }

    std::string unmappedDriveVariable(std::string_view path) override;
    bool isDirectory(std::string_view path) override {
        return directories_.count(normalise(path)) > 0;
    }
    bool isWritableDirectory(std::string_view path) override {
        return isDirectory(path) && readOnlyDirectories_.count(normalise(path)) == 0;
    }
    std::vector<std::string> caseVariants(std::string_view path) override;
    /// By the rules replaceFiles and openRecordFile follow.
    void probeReplacement(std::string_view path, std::uint64_t length) override;
    void probeCreation(std::string_view path) override;

    /// For the identifier a host path is a DOS path too: a file or folder is known by its normal
    /// path, so names that differ only in case are one file. Files written by replaceHostFiles
    /// are not there for it.
    HostPlace placeOf(std::string_view hostPath) override;

    /// Counts one operation and throws if it is the one chosen to fail.
    void countOperation(std::string_view what, std::string_view path);

private:
    bool parentExists(const std::string& normal) const;
    File& openExisting(std::string_view path, std::string_view what);
    /// Throws what replacing `path` meets: a directory in its place, its directory missing or
    /// read-only, the file read-only or locked.
    void refuseReplacing(std::string_view path) const;

    std::map<std::string, File> files_;
    std::set<std::string> directories_{"", "\\"};
    std::set<char> unmappedDrives_;
    std::set<std::string> readOnlyDirectories_;
    std::map<std::string, std::string> hostFiles_;
    std::vector<std::string> created_;
    std::map<std::string, std::uint64_t> identities_;  ///< by normal path, made when first asked
    int operations_ = 0;
    int failAt_ = 0;
    int failCode_ = 0;
};

}  // namespace nodalyx
