// The listing of the configuration check: one line per problem, then a summary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/configuration_check.h"

namespace nodalyx {

/// The listing: one line per finding, "PATH:LINE: error: TEXT" ("PATH: ..." for the file as a
/// whole), in the order of the lines, then a one-line summary. Control characters (an LF in a
/// value, an escape byte from a file someone else wrote) are shown as C escapes, so that each
/// finding stays on its line.
std::string formatFindings(std::string_view configPath, std::vector<Finding> findings);

}  // namespace nodalyx
