// The error trap: the run-time error screen for an error code.
#pragma once

#include <string_view>

#include "console/console.h"
#include "console/screens.h"

namespace nodalyx {

/// The message screen a run-time error code selects: 53 Unable To Find Or Create File, 70
/// File Access Denied, every other code Undefined Error.
const MessageBoxScreen& runErrorScreen(int errorCode);

/// The error trap: shows the screen for the code and returns its title.
std::string_view handleRunError(Console& console, int errorCode);

}  // namespace nodalyx
