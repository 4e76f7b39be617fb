// The POSIX host file system: DOS paths mapped onto host directories, names matched without
// regard to case, other processes' locks seen as sharing violations, atomic replacement.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "host/dos_path.h"
#include "host/path_walk_posix.h"
#include "host/pending_temporaries_posix.h"
#include "host/system_calls_posix.h"

namespace nodalyx {

/// The host's own file system seen through DOS paths: drive letters mapped to host
/// directories, names matched without regard to case, byte-range locks of other processes
/// seen as sharing violations, links followed only when their owner is trusted, and failures
/// mapped to the run-time error codes.
class PosixFileSystem : public FileSystem {
public:
    explicit PosixFileSystem(DriveMap drives);

    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override;
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override;
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override;
    void replaceFiles(std::span<const FileContents> files) override;
    void replaceHostFiles(std::span<const FileContents> files) override;
    std::string hostPathOf(std::string_view path) override { return hostPathOf(path, "watching"); }
    void removeStaleTemporaries(std::span<const std::string> dosPaths,
                                std::span<const std::string> hostPaths) override;
    void forgetListings() override { walker_.forget(); }

    /// The host path a DOS path resolves to, names matched without regard to case where no
    /// exact match exists. Throws RunError 76 for a drive that is not mapped.
    std::string hostPathOf(std::string_view dosPath, std::string_view what);

    /// The seam through which tests make one of its system calls fail, or act in between.
    SystemCalls& systemCalls() { return sys_; }

    // What the configuration check asks, walked as a run walks: nothing is written, created
    // or changed, and nothing is opened for writing.

    /// A path as a walk plan; 76 for an unmapped drive.
    HostPathPlan planOf(std::string_view dosPath, std::string_view what) const;
    /// Where `plan` leads, names matched without regard to case and links judged as a run
    /// judges them, opened with `flags`. Throws the RunError the walk meets.
    Reached reach(const HostPathPlan& plan, int flags, std::string_view what,
                  std::string_view written);
    /// Throws the RunError with which replaceFiles would fail to put `length` new bytes in
    /// place of `path`, as far as that is known without writing: the walk and its links, what
    /// is in the file's place, this user's right to write the file and its folder (by the
    /// effective user, as the system decides), another process's lock over its bytes.
    void probeReplacement(std::string_view path, std::uint64_t length);
    /// Throws the RunError with which openRecordFile would fail to create `path` when it is
    /// missing: its folder takes no new file from this user. Nothing when the file is there.
    void probeCreation(std::string_view path);

private:
    /// A file being replaced: the folder and name of its target (where a trusted link
    /// points), and the temporary file beside it that holds the new contents until every file
    /// is ready (and, once swapped in, the old contents).
    struct Replacement {
        FolderRef folder;
        std::string target;
        std::string host;
        std::string temporary;
        PendingTemporary pending;
        dev_t device = 0;  ///< of the temporary file: what this run puts in place
        ino_t inode = 0;
        dev_t oldDevice = 0;  ///< of the file that was judged and is replaced
        ino_t oldInode = 0;
        bool exchanged = false;
        bool targetExisted = false;
    };
    /// Replaces each file at the place its plan leads to, all or none.
    void replaceAll(std::span<const FileContents> files, const std::vector<HostPathPlan>& plans,
                    bool matchCase);
    Replacement prepare(const FileContents& file, const HostPathPlan& plan, bool matchCase);
    /// The existing file that `target` is, checked for being replaced, its locks asked about.
    void checkReplaceable(const Reached& target, const FileContents& file, Replacement& r);
    void writeTemporary(const Reached& target, const FileContents& file, Replacement& r);
    void putInPlace(Replacement& r, const FileContents& file);
    void takeBack(Replacement& r);
    /// Opens a file to be read: the whole path in one call, else one name at a time.
    int openForReading(std::string_view written, std::string& host, bool createMissing);
    int openByWalking(const HostPathPlan& plan, std::string_view written, std::string& host,
                      bool createMissing);

    /// The mode of a file made new: 0666 less the umask, asked for the first time it is needed.
    mode_t newFileMode();

    DriveMap drives_;
    int newFileMode_ = -1;
    SystemCalls sys_;
    PathWalker walker_{sys_};
};

}  // namespace nodalyx
