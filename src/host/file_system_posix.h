// The POSIX host file system: DOS paths mapped onto host directories, names matched without
// regard to case, other processes' locks seen as sharing violations, atomic replacement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "host/dos_path.h"
#include "host/system_calls_posix.h"

namespace nodalyx {

/// The host's own file system seen through DOS paths: drive letters mapped to host
/// directories, names matched without regard to case, byte-range locks of other processes
/// seen as sharing violations, and failures mapped to the run-time error codes.
class PosixFileSystem : public FileSystem {
public:
    explicit PosixFileSystem(DriveMap drives);

    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override;
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override;
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override;
    void replaceFiles(std::span<const FileContents> files) override;
    void replaceHostFiles(std::span<const FileContents> files) override;
    std::string hostPathOf(std::string_view path) override { return hostPathOf(path, "watching"); }

    /// The host path a DOS path resolves to, names matched without regard to case where no
    /// exact match exists. Throws RunError 76 for a drive that is not mapped.
    std::string hostPathOf(std::string_view dosPath, std::string_view what) const;

    /// The seam through which tests make one of its system calls fail.
    SystemCalls& systemCalls() { return sys_; }

private:
    /// A file being replaced: its host path and the temporary file beside it that holds the
    /// new contents until every file is ready (and, once swapped in, the old contents).
    struct Replacement {
        std::string target;
        std::string temporary;
        bool exchanged = false;
        bool targetExisted = false;
    };
    /// Replaces each file at the host path beside it, all or none.
    void replaceAt(std::span<const FileContents> files, const std::vector<std::string>& hosts);
    void putInPlace(Replacement& r, const FileContents& file);
    void takeBack(Replacement& r);

    DriveMap drives_;
    unsigned newFileMode_;
    SystemCalls sys_;
};

}  // namespace nodalyx
