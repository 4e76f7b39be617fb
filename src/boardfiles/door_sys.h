// DOOR.SYS, the drop file of a node: the lines a run reads from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "base/fixed_text.h"

namespace nodalyx {

/// What a node's DOOR.SYS says of the caller on it: lines 2, 10, 11, 15 and 16.
struct DoorSysCaller {
    std::string rateLine;  ///< line 2, the connection rate: its first 6 characters (a longer
                           ///< rate shows as "Local" whatever its length)
    FixedText<30> callerName;
    FixedText<30> callerLocation;
    std::int16_t securityLevel = 0;
    std::int16_t callCount = 0;
};

/// The node's nodePath followed directly by "\DOOR.SYS".
std::string doorSysPath(std::string_view nodePath);

/// Line 2 of the node's DOOR.SYS (lines 1 and 2 are read; the file is closed on return).
/// Throws RunError: 53 when the file is missing, 76 when its directory is, 62 when it has
/// fewer than 2 lines.
std::string readDoorRate(FileSystem& fs, std::string_view nodePath);

/// The caller of the node's DOOR.SYS from lines 1 to 16, read in order and never past line 16
/// (62 when it has fewer). Lines 15 and 16 are held to -32768..32767.
DoorSysCaller readDoorCaller(FileSystem& fs, std::string_view nodePath);

}  // namespace nodalyx
