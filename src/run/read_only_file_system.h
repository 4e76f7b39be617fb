// A board's file system seen without changing it, for the preview and the configuration check.
#pragma once

#include <vector>

#include "base/file_system.h"

namespace nodalyx {

/// The board's files seen through another file system without changing anything: searches and
/// reads go through; a record file that is missing from an existing directory reads as empty
/// instead of being created; files to be replaced are kept here instead of written.
class ReadOnlyFileSystem : public FileSystem {
public:
    explicit ReadOnlyFileSystem(FileSystem& board) : board_(board) {}

    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override {
        return board_.findOrdinaryFile(path, whyNot);
    }
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override {
        return board_.openTextFile(path);
    }
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override;
    void replaceFiles(std::span<const FileContents> files) override;
    void replaceHostFiles(std::span<const FileContents> files) override;
    std::string hostPathOf(std::string_view path) override { return board_.hostPathOf(path); }
    // Removing stale temporary files would change the board: this view leaves them.
    void forgetListings() override { board_.forgetListings(); }

    /// What the run would have written, in the order it came, the last of each path only.
    const std::vector<FileContents>& keptFiles() const { return kept_; }

private:
    void keep(std::span<const FileContents> files);

    FileSystem& board_;
    std::vector<FileContents> kept_;
};

}  // namespace nodalyx
