// Terminal output: the finished console screen shown on the host's terminal or written as
// plain rows, and the lines written beside it (a run's diagnostic, the watcher's log) made
// safe for the terminal they reach.
#pragma once

#include <string_view>

#include "base/cp437.h"
#include "console/console.h"

namespace nodalyx {

/// The characters the terminal takes: UTF-8 when the locale uses it; otherwise ASCII on POSIX
/// (the terminal's character set is not known there) and code page 437 on a Windows console.
Charset terminalCharset();

/// Shows the finished screen: on a console in its colours, elsewhere (a log, a pipe) as plain
/// text rows.
void showFinishedScreen(const Console& console);

/// Writes a run's diagnostic and a line end on standard error, as lineText() makes it for what
/// standard error is (a terminal: terminalCharset(); elsewhere UTF-8). When standard error is
/// the terminal that shows `console` drawn in place, the line is cut with a mark to what fits
/// below the screen without scrolling it (roomBelowScreen), and left out when no row is left.
void showDiagnostic(const Console& console, std::string_view diagnostic);

/// Which standard stream a line goes to.
enum class StandardStream { output, error };

/// Writes one line (a line of the watcher's log, a message that echoes the command line) and a
/// line end, as lineText() makes it for what the stream is (a terminal: terminalCharset();
/// elsewhere, the journal among them, UTF-8).
void writeLine(StandardStream stream, std::string_view line);

}  // namespace nodalyx
