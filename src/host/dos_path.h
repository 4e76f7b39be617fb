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

/// The rest of a DOS path below its start, separators as written, and whether it stays below
/// that start. A path that names a drive, or is rooted, lies on a drive: as on DOS, its ".."
/// at the drive's root stays there ("D:\..\SF" is "D:\SF"), so that it never leaves the
/// drive's host directory, and its "." names are left out. A relative path is the host's own
/// business below the working directory: its names are kept as written.
struct PathRest : std::string_view {
    bool staysBelowStart = false;  ///< true on a drive: ".." never goes above the start
};

/// Where a DOS path starts on the host, before its names are split: the host directory to
/// start from and the rest of the path below it.
struct HostPathStart {
    std::string_view base;  ///< "/", a drive's host directory, or "" (working dir)
    PathRest rest;          ///< the path after its drive
    char drive = 0;         ///< the drive letter the path names, in upper case; 0 for none
    bool mapped = true;     ///< false when that drive has no host directory
};

/// The start of a DOS path, by the rules of planHostPath.
HostPathStart startOfHostPath(std::string_view dosPath, const DriveMap& drives);

/// Writes the names of the rest of a DOS path joined by "/" to `out`, which has room for
/// `rest`: the path below its start as the host spells it. Empty names are left out
/// ("sf\node1\" is "sf/node1"); on a drive, "." is left out and ".." takes away the name
/// before it, if any ("sf\..\..\x" is "x"). Returns its length, never more than `rest`'s.
std::size_t joinNames(const PathRest& rest, char* out);

/// Maps a DOS path onto the host. Backslashes and slashes both separate components and runs of
/// them count as one. "D:..." is resolved under NODALYX_DRIVE_D; a rooted path without a drive
/// lies under the current drive when it is mapped, else under the host's "/"; a relative path
/// lies under the working directory. The components are the names joinNames writes.
HostPathPlan planHostPath(std::string_view dosPath, const DriveMap& drives);

/// A host's own path (the watcher's web outputs), split as it is: only "/" separates, there
/// are no drive letters, and an absolute path starts at the host's "/".
HostPathPlan planHostFilePath(std::string_view hostPath);

}  // namespace nodalyx
