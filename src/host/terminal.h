// Terminal output: the finished console screen shown on the host's terminal or written as
// plain rows, in the characters the terminal takes.
#pragma once

#include "base/cp437.h"
#include "console/console.h"

namespace nodalyx {

/// The characters the terminal takes: UTF-8 when the locale uses it; otherwise ASCII on POSIX
/// (the terminal's character set is not known there) and code page 437 on a Windows console.
Charset terminalCharset();

/// Shows the finished screen: on a console in its colours, elsewhere (a log, a pipe) as plain
/// text rows.
void showFinishedScreen(const Console& console);

}  // namespace nodalyx
