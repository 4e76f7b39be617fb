// nodalyx --check: the configuration doctor. Reads the configuration and the board's files the
// way a run would, changes nothing, and lists every problem at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_inspector.h"
#include "base/file_system.h"
#include "check/configuration_check.h"

namespace nodalyx {

/// The problems found, the listing a sysop reads, and the exit status (0 when there is
/// nothing to report, 1 otherwise).
struct CheckReport {
    std::vector<Finding> findings;
    std::string text;
    int exitStatus = 0;
};

/// Checks the configuration file `configPath` and the files and folders it names: record
/// files and DOOR.SYS files are read (a missing record file as empty), nothing is written or
/// created. With `node`, also what a run for that node needs; without, what each node's own
/// run needs.
CheckReport checkBoard(std::string_view configPath, std::optional<double> node, FileSystem& fs,
                       FileInspector& inspector);

}  // namespace nodalyx
