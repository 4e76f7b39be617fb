// A board's file system seen without changing it, for the preview and the configuration check.
#pragma once

#include <string>
#include <vector>

#include "base/file_inspector.h"
#include "base/file_system.h"

namespace nodalyx {

/// The board's files seen through another file system without changing anything: searches and
/// reads go through; a record file that is missing from an existing directory reads as empty
/// instead of being created; files to be replaced are kept here instead of written.
///
/// With a `probe`, what a run would write is asked about first: a missing record file must be
/// one the run could create, and each file to be replaced one it could replace, so that the
/// view fails where the run would, as far as that is known without writing.
class ReadOnlyFileSystem : public FileSystem {
public:
    explicit ReadOnlyFileSystem(FileSystem& board, FileInspector* probe = nullptr)
        : board_(board), probe_(probe) {}

    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override {
        return board_.findOrdinaryFile(path, whyNot);
    }
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override;
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override;
    void replaceFiles(std::span<const FileContents> files) override;
    void replaceHostFiles(std::span<const FileContents> files) override;
    std::string hostPathOf(std::string_view path) override { return board_.hostPathOf(path); }
    // Removing stale temporary files would change the board: this view leaves them.
    void forgetListings() override { board_.forgetListings(); }

    /// What the run would have written, in the order it came, the last of each path only.
    const std::vector<FileContents>& keptFiles() const { return kept_; }

    /// The path, as written, of the file whose operation (an open, a read, a replacement)
    /// failed last; empty when none did. A run ends with the last failure it meets, so after a
    /// failed run this is the file it ended on, unless it ended on no file's failure.
    const std::string& failedPath() const { return failedPath_; }

    /// Keeps `path` as the file that failed.
    void noteFailure(std::string_view path) { failedPath_ = path; }

private:
    void keep(std::span<const FileContents> files);

    FileSystem& board_;
    FileInspector* probe_;
    std::vector<FileContents> kept_;
    std::string failedPath_;
};

}  // namespace nodalyx
