// A board as one run reads it: its configuration, both passes over its nodes, and the files
// its display files are made from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "config/settings.h"
#include "nodes/run_state.h"

namespace nodalyx {

/// Reads the configuration into the run's state and refuses a node count the table cannot
/// hold (RunError 9).
void readBoardConfiguration(FileSystem& fs, std::string_view configPath, RunState& state);

/// Both passes over the nodes: the who's-online file, the user records and DOOR.SYS files of
/// the first pass, the activity and calls texts of the second. The table is then finished.
void passOverNodes(FileSystem& fs, RunState& state);

/// The files the display files of nodes 1 to `nodes` are made from, as DOS paths: the
/// configuration, the who's-online and user files, and each node's DOOR.SYS.
std::vector<std::string> boardSourceFiles(const Configuration& configuration,
                                          const std::string& configPath, int nodes);

}  // namespace nodalyx
