// The configuration file read into the settings, line by line.
#pragma once

#include <string_view>

#include "base/file_system.h"
#include "config/settings.h"

namespace nodalyx {

/// Applies one line of the configuration file. Comments (";" or a space first), unknown
/// names and lines too short for a name change nothing. Throws RunError 5 for a MESSAGnn or
/// NODPATnn line of fewer than nine characters; `where` names the line for that message.
void applyConfigurationLine(std::string_view line, Configuration& configuration,
                            std::string_view where);

/// Reads the whole configuration file, noting whether its line ends are LF alone. Throws
/// RunError: 53 when it has gone, 70 when another program holds it against reading, 62 when
/// it is empty, 5 for a short per-node line.
Configuration readConfiguration(FileSystem& fs, std::string_view configPath);

/// Refuses a NUMNODES that the node table cannot hold (a pass would visit node 100 or above)
/// or that is no 32-bit real number, with RunError 9 (subscript out of range).
void checkNodeCount(const Settings& settings);

}  // namespace nodalyx
