// DOS paths mapped onto host directories: drive letters, separators, rooted and relative paths.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nodalyx {

/// Host directories of the DOS drives, from the variables NODALYX_DRIVE_<letter>, and the
/// current drive from NODALYX_CURRENT_DRIVE (C when unset).
struct DriveMap {
    std::map<char, std::string> drives;  ///< upper-case letter -> host directory
    char currentDrive = 'C';

    /// Reads the mapping from environment variables given as name -> value.
    static DriveMap fromEnvironment(const std::map<std::string, std::string>& variables);
};

/// Where a DOS path lies on the host before names are matched without regard to case: a host
/// directory to start from and the components to walk below it.
struct HostPathPlan {
    std::string base;                     ///< "/", a drive's host directory, or "" (working dir)
    std::vector<std::string> components;  ///< in the path's own spelling
    std::string unmappedDrive;            ///< "D:" when the path names a drive with no host dir
};

/// Maps a DOS path onto the host. Backslashes and slashes both separate components and runs of
/// them count as one. "D:..." is resolved under NODALYX_DRIVE_D; a rooted path without a drive
/// lies under the current drive when it is mapped, else under the host's "/"; a relative path
/// lies under the working directory. On a drive, and on a rooted path, "." is left out and
/// ".." takes away the name before it, if any, as on DOS ("D:\..\SF" is "D:\SF"), so that
/// no such path leaves the drive's host directory; a relative path keeps its names for the
/// host, below the working directory.
HostPathPlan planHostPath(std::string_view dosPath, const DriveMap& drives);

/// A host's own path (the watcher's web outputs), split as it is: only "/" separates, there
/// are no drive letters, and an absolute path starts at the host's "/".
HostPathPlan planHostFilePath(std::string_view hostPath);

}  // namespace nodalyx
