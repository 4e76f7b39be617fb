// The watcher as a Windows service: registered with the service manager and removed again,
// run under it, and the notices its log needs about drive letters a service cannot see.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

namespace nodalyx {

/// Refuses a service name that cannot name the service's log file
/// %ProgramData%\NODALYX\NAME.log (a device name, a character Windows does not allow in a file
/// name, ...), saying why on standard error: 2, or 0 for a name it can use.
int refuseUnusableServiceName(const std::string& name);

/// Registers the service `name`, started with the system and running as LocalService, as this
/// program with `arguments` (which begin with "--service NAME"). The paths in `fullPaths` must
/// be full paths, since a service starts in the system's folder. The folder of `logPath` is
/// made when missing, and then given to LocalService to write in. Says what it did on
/// standard output; 0, or 1 with the reason on standard error (2 for a path that is not full).
int installService(const std::string& name, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& fullPaths, const std::string& logPath);

/// Stops the service `name` when it runs, then removes it; 0, or 1 with the reason.
int removeService(const std::string& name);

/// Runs `watch` as the service `name`: reported running to the service manager, stop and
/// shutdown answered by asking the watcher to stop, reported stopped with `watch`'s status.
/// Returns that status; 1, said on standard error, when the service manager did not start
/// this process.
int runService(const std::string& name, std::function<int()> watch);

/// Where a service's log goes without --log: %ProgramData%\NODALYX\NAME.log.
std::string defaultServiceLog(const std::string& name);

/// Makes the folder of a log file when it is missing, and lets LocalService write in the
/// folder made; a folder that is there already is the sysop's and keeps its permissions.
void makeLogFolder(const std::string& logPath);

/// Why a service may not see the drive `path` begins with: a drive this process does not have
/// at all, one made by SUBST, a network drive. Empty for any other path.
std::string serviceDriveNotice(std::string_view path);

/// The file system, telling `notice` once for each drive letter of a path it is given that
/// serviceDriveNotice() has something to say about.
std::unique_ptr<FileSystem> noticingServiceDrives(std::unique_ptr<FileSystem> fs,
                                                  std::function<void(std::string_view)> notice);

}  // namespace nodalyx
