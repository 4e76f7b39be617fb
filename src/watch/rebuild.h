#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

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
};

/// Rebuilds, for every node N from 1 to NUMNODES, the display files that "nodalyx CONFIG N"
/// writes, by the same run in this process. A failing node does not stop the others; its
/// display files keep their previous contents.
RebuildReport rebuildAllNodes(FileSystem& fs, const std::string& configPath);

/// The log line of a rebuild: local time, nodes rebuilt, time taken, and each failure.
std::string rebuildLogLine(const RebuildReport& report, const std::string& localTime,
                           double milliseconds);

}  // namespace nodalyx
