// Caller texts (names, locations) from the BBS's files made safe to show.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// A text a caller chose (a name, where they call from, what DOOR.SYS says of them) made safe
/// for other callers' terminals: every control byte (below 0x20, and 0x7F) becomes a space,
/// so no caller can put escape sequences or form feeds into everyone's display. Lengths stay;
/// code page 437 characters from 0x80 up stay.
std::string callerText(std::string_view text);

}  // namespace nodalyx
