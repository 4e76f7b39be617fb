// One rebuild of every node of a board from one read of its files, and the web status with it.
#pragma once

#include <string>
#include <vector>

#include "base/file_system.h"
#include "run/board_read.h"
#include "watch/own_files.h"
#include "watch/stoppable_file_system.h"

namespace nodalyx {

/// A node whose display files could not be rebuilt, and why: the screen and the diagnostic
/// its own run ("nodalyx CONFIG N") would give.
struct NodeFailure {
    int node;
    std::string screenTitle;
    std::string diagnostic;
};

/// What one rebuild of every node did.
struct RebuildReport {
    bool configurationRead = false;
    std::string configurationError;  ///< the diagnostic when the configuration could not be read
    /// Why no node was rebuilt although the configuration was read: a NUMNODES every run refuses
    /// (error 9), or one below 1. A rebuild of no node is a failure.
    std::string boardError;
    int nodes = 0;  ///< nodes rebuilt (successfully or not)
    std::vector<NodeFailure> failures;
    std::vector<std::string> watchedFiles;  ///< DOS paths whose change calls for a rebuild
    std::string webError;  ///< why the web status could not be written, empty when it was
    /// Why the --log file may not be written now: it is one of the board's files.
    std::string logRefusal;
    bool stopped = false;  ///< a stop was asked for, and the rebuild ended before its end

    /// Whether any part of the board could not be brought up to date.
    bool failed() const {
        return !configurationRead || !boardError.empty() || !failures.empty() ||
               !webError.empty() || !logRefusal.empty();
    }
};

/// The web status files to write with every rebuild (paths empty for none).
struct WebOutputs {
    std::string jsonPath;
    std::string htmlPath;
    int refreshSeconds = 60;
    std::string generatedAt;  ///< the time of the rebuild, ISO 8601 with offset
};

/// Rebuilds, for every node N from 1 to NUMNODES, the display files that "nodalyx CONFIG N"
/// writes, byte for byte and failures included, from one read of the configuration, the
/// who's-online file, the user file and each DOOR.SYS needed. A failing node keeps its display
/// files as they were and does not stop the others.
/// With `web`, the JSON status and HTML page are written too, both at once, from the same
/// read, with no node as the command-line node.
/// `stopRequested` is asked before every node and every file operation: once it says yes, the
/// rebuild ends at once, between two files, and the report says it stopped.
/// With `removeLeftovers` (the watcher's first rebuild and every interval one), leftover
/// temporary files in the display folder are removed before any node is written.
/// With `own`, the watcher's own files are compared with the board's files as the
/// configuration read names them: the web status is not written when one of its files is a
/// board file, and the report says so, as it does of the log.
RebuildReport rebuildAllNodes(FileSystem& fs, const std::string& configPath,
                              const WebOutputs* web = nullptr,
                              const StopQuery& stopRequested = nullptr,
                              bool removeLeftovers = false, const OwnFiles* own = nullptr);

/// Writes the JSON status and the HTML page of a board from its read, made ready for every
/// node (prepareEveryNode); an error text when they could not be written (the old files then
/// stay as they were).
std::string writeWebStatus(FileSystem& fs, const BoardRead& board, const WebOutputs& web);

/// The nodes a rebuild visits: 1 to NUMNODES (a count checkNodeCount takes).
int nodesToRebuild(const Settings& settings);

}  // namespace nodalyx
