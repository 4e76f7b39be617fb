// The watcher's own files (--json, --html, --log) kept apart from the board's: none of them may
// be a file a rebuild reads or a display file it writes, nor another of them. Each is compared
// with each board file by the place the host says it leads to, the board's DOS paths turned
// into host paths as the file system finds them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/file_identifier.h"
#include "base/file_system.h"
#include "config/settings.h"
#include "watch/watch_options.h"

namespace nodalyx {

/// A file of the board: its DOS path and what it is to the board ("the configuration file",
/// "node 2's DOOR.SYS", "node 1's display file").
struct BoardFile {
    std::string path;
    std::string role;
};

/// The files a rebuild of nodes 1 to `nodes` reads (the configuration, the who's-online and
/// user files, each node's DOOR.SYS) and writes (each node's two display files).
std::vector<BoardFile> boardFilesOf(const Configuration& configuration,
                                    const std::string& configPath, int nodes);

/// One of the watcher's own files: the option that names it and its host path.
struct OwnFile {
    std::string option;
    std::string path;
};

/// An own file that may not be written, and why, naming both paths.
struct OwnFileClash {
    std::string option;
    std::string text;
};

/// The own files of a watcher and where they lead.
class OwnFiles {
public:
    /// --json, --html and --log of `options`, those given.
    OwnFiles(const WatchOptions& options, FileIdentifier& identifier);

    bool empty() const { return files_.empty(); }

    /// Each own file that is one of the board's files, with the first such file it is.
    /// A board file on a drive that is not mapped is no host file and is passed over.
    std::vector<OwnFileClash> clashesWith(FileSystem& fs, std::span<const BoardFile> board) const;

    /// Each pair of own files that are one file.
    std::vector<OwnFileClash> clashesAmongThemselves() const;

private:
    std::vector<OwnFile> files_;
    FileIdentifier& identifier_;
};

/// Why the watcher of `options` may not start: every own file that is one of the board's
/// files, as the configuration names them now (only the configuration file itself when it
/// cannot be read), or another own file. Empty when it may.
std::vector<OwnFileClash> startingClashes(const WatchOptions& options, FileSystem& fs,
                                          FileIdentifier& identifier);

}  // namespace nodalyx
