// Renderers of the screen model: ANSI sequences for a terminal, plain rows for a log or pipe.
#pragma once

#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/line_text.h"
#include "console/console.h"

namespace nodalyx {

/// Whether a terminal rendering shows the screen's colours; without them (NO_COLOR) the rows are
/// still drawn in place and the cursor left where the screen left it.
enum class Colours { shown, none };

/// The finished screen for a terminal: cleared, every row drawn with ANSI control sequences
/// in its colours (a black background drawn as the terminal's own), attributes reset at the
/// end and the cursor left where the screen left it. Characters as `charset` shows them
/// (cp437Shown), so that no character of the screen is a control. With Colours::none no
/// select-graphic-rendition sequence is written.
std::string renderAnsi(const Console& console, Charset charset, Colours colours = Colours::shown);

/// The finished screen for a log: one line per row, trailing blanks removed, blank rows before
/// the first and after the last text row dropped, each line ending with LF.
std::string renderPlain(const Console& console, Charset charset);

/// Where the finished screen goes, as the process finds it.
struct ScreenOutput {
    bool terminal = false;            ///< standard output is a terminal
    Charset charset = Charset::utf8;  ///< the characters standard output takes
    std::string_view term;            ///< the value of TERM, empty when unset
    std::string_view noColor;         ///< the value of NO_COLOR, empty when unset
};

/// Whether the finished screen is drawn in place with ANSI sequences: on a terminal whose TERM
/// is not "dumb".
bool screenDrawnInPlace(const ScreenOutput& output);

/// The finished screen as command-line tools show it: on a terminal with ANSI sequences, in
/// colour unless NO_COLOR is set to anything but the empty text; as plain rows when standard
/// output is no terminal or TERM is "dumb".
std::string renderFinishedScreen(const Console& console, const ScreenOutput& output);

/// The room a line written after the finished screen, drawn in place on a terminal of `rows`
/// by `columns`, has without scrolling it: from the cursor the screen left (or the terminal's
/// last row or column, where it is smaller) to the row above the last, since the line end
/// after the line takes the cursor one row down and a line end on the last row scrolls. No
/// row at all (`rows` 0) when the cursor is on the last row.
LineRoom roomBelowScreen(const Console& console, int rows, int columns);

}  // namespace nodalyx
