// Renderers of the screen model: ANSI sequences for a terminal, plain rows for a log or pipe.
#pragma once

#include <string>

#include "console/console.h"

namespace nodalyx {

/// The finished screen for a terminal: cleared, every row drawn with ANSI control sequences
/// in its colours (a black background drawn as the terminal's own), attributes reset at the
/// end and the cursor left where the screen left it. Characters in UTF-8 when `utf8`, else as
/// code page 437 bytes.
std::string renderAnsi(const Console& console, bool utf8);

/// The finished screen for a log: one line per row, trailing blanks removed, blank rows before
/// the first and after the last text row dropped, each line ending with LF.
std::string renderPlain(const Console& console, bool utf8);

}  // namespace nodalyx
