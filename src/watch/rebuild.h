// One rebuild of every node of a board, the web status with it, and its log line.
#pragma once

#include <string>
#include <vector>

#include "base/file_system.h"

namespace nodalyx {

/// A node whose display files could not be rebuilt, and why.
struct NodeFailure {
    int node;
    std::string screenTitle;
    std::string diagnostic;
};

/// What one rebuild of every node did.
struct RebuildReport {
    bool configurationRead = false;
    std::string configurationError;  ///< the diagnostic when the configuration could not be read
    int nodes = 0;                   ///< nodes rebuilt (successfully or not)
    std::vector<NodeFailure> failures;
    std::vector<std::string> watchedFiles;  ///< DOS paths whose change calls for a rebuild
    std::string webError;  ///< why the web status could not be written, empty when it was
};

/// The web status files to write with every rebuild (paths empty for none).
struct WebOutputs {
    std::string jsonPath;
    std::string htmlPath;
    int refreshSeconds = 60;
    std::string generatedAt;  ///< the time of the rebuild, ISO 8601 with offset
};

/// Rebuilds, for every node N from 1 to NUMNODES, the display files that "nodalyx CONFIG N"
/// writes, by the same run in this process. A failing node does not stop the others; its
/// display files keep their previous contents.
/// With `web`, the JSON status and HTML page are written too, both at once, from a run in
/// which no node is the command-line node.
RebuildReport rebuildAllNodes(FileSystem& fs, const std::string& configPath,
                              const WebOutputs* web = nullptr);

/// Writes the JSON status and the HTML page of the board; an error text when they could not
/// be written (the old files then stay as they were).
std::string writeWebStatus(FileSystem& fs, const std::string& configPath, const WebOutputs& web);

}  // namespace nodalyx
