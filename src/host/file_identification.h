// The host's answer to which file a host path names, behind FileIdentifier.
#pragma once

#include <memory>

#include "base/file_identifier.h"

namespace nodalyx {

/// On POSIX from the device and inode of descriptors opened with O_PATH, the last name with
/// O_NOFOLLOW; on Windows from the volume serial number and file index of handles opened for
/// no access, the last name as the reparse point itself.
std::unique_ptr<FileIdentifier> makeHostFileIdentifier();

}  // namespace nodalyx
