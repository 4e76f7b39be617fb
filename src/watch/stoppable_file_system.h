// The file system as a rebuild sees it: each opening, reading and replacement first asks
// whether the watcher has been told to stop, so that a long rebuild ends soon after.
#pragma once

#include <functional>
#include <memory>

#include "base/file_system.h"

namespace nodalyx {

/// Thrown when a stop has been asked for: it ends the rebuild at once, between two files or
/// two reads of one file, with nothing half written. Not a failure of the board, so it is no
/// RunError and passes every error trap.
struct RebuildStopped {};

/// Tells whether the watcher has been asked to stop.
using StopQuery = std::function<bool()>;

/// Passes every operation on to `fs`, asking `stopRequested` before each one and throwing
/// RebuildStopped when it says yes.
class StoppableFileSystem : public FileSystem {
public:
    StoppableFileSystem(FileSystem& fs, StopQuery stopRequested);

    /// Throws RebuildStopped when a stop has been asked for.
    void checkForStop() const;

    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override;
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override;
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override;
    void replaceFiles(std::span<const FileContents> files) override;
    void replaceHostFiles(std::span<const FileContents> files) override;
    void removeStaleTemporaries(std::span<const std::string> dosPaths,
                                std::span<const std::string> hostPaths) override;
    void forgetListings() override;
    std::string hostPathOf(std::string_view path) override;

private:
    FileSystem& fs_;
    StopQuery stopRequested_;
};

}  // namespace nodalyx
