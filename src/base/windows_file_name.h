// The names Windows cannot give a file. A Windows service's log file is named after the
// service, so the watcher refuses such a service name before it installs anything.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// The most characters of one name in a Windows path.
inline constexpr std::size_t longestWindowsFileName = 255;

/// Why Windows cannot name a file `name` ("it ends with a dot, which Windows drops from a file
/// name"), or empty when it can. Refused: the empty name, a name longer than
/// longestWindowsFileName, one holding any of < > : " / \ | ? * or a control character, one
/// ending with a space or a dot, and a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
/// LPT9) in any case, also with an extension ("con.txt") or spaces before it.
std::string whyNoWindowsFileName(std::string_view name);

}  // namespace nodalyx
