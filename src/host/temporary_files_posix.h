// The temporary files a replacement writes beside its target: their names, their creation, and
// the sweep of those a killed run left behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/file_descriptor_posix.h"
#include "host/folder_cache_posix.h"
#include "host/system_calls_posix.h"

namespace nodalyx {

/// Whether a name is of this program's own naming for temporary files: ".nodalyx-" and more.
bool isOwnTemporaryName(std::string_view name);

/// Creates the temporary file for replacing `target` in `folder`, for writing, with the
/// permission bits `mode`: under the fixed name ".nodalyx-" and the target's name when that
/// is free (or holds a stale one of this user's, which is removed), else under a random name.
/// `name` receives the name; -1 with errno when no file could be made.
FileDescriptor createTemporary(SystemCalls& sys, int folder, std::string_view target, mode_t mode,
                               std::string& name);

/// Removes from the folder the temporary files of this program's own naming that are owned by
/// the effective user and unchanged for more than ten minutes. Nothing here fails.
void removeStaleTemporaries(SystemCalls& sys, const Folder& folder);

}  // namespace nodalyx
