// Terminal output: the finished console screen shown on the host's terminal or written as
// plain rows.
#pragma once

#include "console/console.h"

namespace nodalyx {

/// Shows the finished screen: on a console in its colours, elsewhere (a log, a pipe) as plain
/// text rows.
void showFinishedScreen(const Console& console);

}  // namespace nodalyx
