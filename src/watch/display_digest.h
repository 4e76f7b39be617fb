// A file system that passes everything on to another and keeps a digest of each display file
// replaced through it, so that the watcher can tell a rebuild that changed nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/file_system.h"

namespace nodalyx {

/// Every call goes to `inner` (each operation of FileSystem, those with a default too);
/// replaceFiles also keeps a digest of the bytes it wrote to each path. Files replaced at host
/// paths (the web status, whose time changes every rebuild) do not count.
class DisplayDigest : public FileSystem {
public:
    explicit DisplayDigest(FileSystem& inner) : inner_(inner) {}

    /// Whether a file replaced since the last call got bytes other than those last written to
    /// it here (the first write to a path counts); the call starts the next count. A rebuild
    /// whose failing nodes keep their files changes nothing by that.
    bool takeChanged();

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
    std::map<std::string, std::uint64_t, std::less<>> written_;  ///< a digest for each path
    bool changed_ = false;
};

}  // namespace nodalyx
