#pragma once

#include <string_view>

#include "nodes/run_state.h"
#include "platform/file_system.h"

namespace nodalyx {

/// Reads the configuration into the run's state and refuses a node count the table cannot
/// hold (RunError 9).
void readBoardConfiguration(FileSystem& fs, std::string_view configPath, RunState& state);

/// Both passes over the nodes: the who's-online file, the user records and DOOR.SYS files of
/// the first pass, the activity and calls texts of the second. The table is then finished.
void passOverNodes(FileSystem& fs, RunState& state);

}  // namespace nodalyx
