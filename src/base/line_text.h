// One line of a diagnostic or a log that carries text from files and settings: no byte of it
// ends the line, moves the cursor or starts a sequence, on a terminal or in the journal; and
// the line cut to the room it has.
#pragma once

#include <string>
#include <string_view>

#include "base/cp437.h"

namespace nodalyx {

/// `text` as one line for an output that takes `charset`. Printable ASCII stays; in UTF-8 so
/// does every valid sequence (RFC 3629: no overlong form, no surrogate, nothing past U+10FFFF)
/// of a character that is no control (U+0080 to U+009F are); in code page 437 every byte from
/// 0x80 up. Each other byte is written "\xNN", with two upper-case hexadecimal digits.
std::string lineText(std::string_view text, Charset charset = Charset::utf8);

/// Where a line may go: `rows` rows of `columns` columns, the first row from `firstColumn` on.
struct LineRoom {
    int rows = 1;
    int columns = 80;
    int firstColumn = 1;
};

/// `line` (a lineText for `charset`) as it fits in `room`: whole when it fits, else cut between
/// two characters (an escape "\xNN" counts as one) with `mark` after what is kept, or empty
/// when not even the mark fits. Outside UTF-8 a byte takes one column; in UTF-8 a character
/// below U+1100 takes one and every other two, so that a wide character is never counted
/// short, and a character that finds too few columns left on a row begins the next one, as
/// terminals place wide characters.
std::string cutToRoom(std::string_view line, const LineRoom& room, std::string_view mark,
                      Charset charset);

}  // namespace nodalyx
