// A file system that passes everything on to another and keeps a digest of the display files
// replaced through it, so that the watcher can tell a rebuild that changed nothing.
#pragma once

#include <cstdint>

#include "base/file_system.h"

namespace nodalyx {

/// Every call goes to `inner` (each operation of FileSystem, those with a default too);
/// replaceFiles also folds the paths and bytes it wrote into a digest. Files replaced at host
/// paths (the web status, whose time changes every rebuild) do not count.
class DisplayDigest : public FileSystem {
public:
    explicit DisplayDigest(FileSystem& inner) : inner_(inner) {}

    /// The digest of what was replaced since the last call, which starts the next one.
    std::uint64_t take();

    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override {
        return inner_.findOrdinaryFile(path, whyNot);
    }
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override {
        return inner_.openTextFile(path);
    }
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override {
        return inner_.openRecordFile(path);
    }
    void replaceFiles(std::span<const FileContents> files) override;
    void replaceHostFiles(std::span<const FileContents> files) override {
        inner_.replaceHostFiles(files);
    }
    std::string hostPathOf(std::string_view path) override { return inner_.hostPathOf(path); }
    void removeStaleTemporaries(std::span<const std::string> dosPaths,
                                std::span<const std::string> hostPaths) override {
        inner_.removeStaleTemporaries(dosPaths, hostPaths);
    }
    void forgetListings() override { inner_.forgetListings(); }

private:
    FileSystem& inner_;
    std::uint64_t digest_ = 0;
};

}  // namespace nodalyx
