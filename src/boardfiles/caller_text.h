// Caller texts (names, locations) from the BBS's files made safe to show.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nodalyx {

/// One character of a caller's text as other callers' terminals get it: a control byte
/// (below 0x20, and 0x7F) becomes a space; every other byte stays.
constexpr char shownCallerCharacter(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F ? ' ' : c;
}

/// Makes a text a caller chose safe where it lies, character by character (see callerText).
inline void makeCallerTextSafe(std::span<char> text) {
    for (char& c : text)
        c = shownCallerCharacter(c);
}

/// A text a caller chose (a name, where they call from, what DOOR.SYS says of them) made safe
/// for other callers' terminals: every control byte (below 0x20, and 0x7F) becomes a space,
/// so no caller can put escape sequences or form feeds into everyone's display. Lengths stay;
/// code page 437 characters from 0x80 up stay.
std::string callerText(std::string_view text);

}  // namespace nodalyx
