// The board's status for its website: a JSON document and a self-contained HTML page.
#pragma once

#include <string>
#include <string_view>

#include "nodes/run_state.h"

namespace nodalyx {

/// The who's-online status for a board's web pages, from a finished node table of a run in
/// which no node is the command-line node: the view every caller has of the other nodes, so a
/// hidden user stays hidden.

/// One JSON object (version 1): the board title, the last column's kind, when it was made, and
/// each node with its number, whether it has a caller, the texts the display shows (trailing
/// blanks removed, code page 437 as UTF-8) and the values behind them, null where the display
/// shows none.
std::string whosOnlineJson(const RunState& state, std::string_view generatedAt);

/// One self-contained HTML page showing the same table as the colour display file, in the
/// operator's colours, and on screens too narrow for it the nodes as a list; with the time it
/// was made (ISO 8601), reloading itself every `refreshSeconds`. Throws RunError 5 for a board
/// title too long for the title line, as the display files do.
std::string whosOnlineHtml(const RunState& state, int refreshSeconds, std::string_view generatedAt);

/// The colour display file's bytes as HTML: SGR sequences become spans in the 16 colours of
/// the PC palette (bold as the bright half), code page 437 becomes Unicode, text is escaped.
std::string colourFileAsHtml(std::string_view colourFile);

/// Text made safe inside HTML.
std::string htmlEscape(std::string_view utf8);

/// Text as a JSON string, quotes included.
std::string jsonString(std::string_view utf8);

}  // namespace nodalyx
