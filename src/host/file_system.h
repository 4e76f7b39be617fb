// The host's own file system behind the DOS-path FileSystem interface.
#pragma once

#include <memory>

#include "base/file_system.h"

namespace nodalyx {

/// On POSIX through the DOS path layer with the drives mapped by the NODALYX_DRIVE_<letter>
/// variables; on Windows as the system has it.
std::unique_ptr<FileSystem> makeHostFileSystem();

}  // namespace nodalyx
