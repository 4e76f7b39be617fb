// Text between the BBS's code page and the system's: the paths in configuration files and on
// command lines are in the OEM code page, as DOS wrote them; the system takes UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// OEM code page text as UTF-16.
std::wstring wideFromOem(std::string_view text);

/// UTF-16 text in the OEM code page.
std::string oemFromWide(std::wstring_view text);

}  // namespace nodalyx
