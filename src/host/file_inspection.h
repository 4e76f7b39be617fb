// The host's answers to the configuration check's questions about folders and names, and
// its write probes: would a run's write succeed, asked without writing.
#pragma once

#include <memory>

#include "base/file_inspector.h"

namespace nodalyx {

/// On POSIX with the drives mapped by the NODALYX_DRIVE_<letter> variables, as the host file
/// system maps them; on Windows as the system has it.
std::unique_ptr<FileInspector> makeHostFileInspector();

}  // namespace nodalyx
