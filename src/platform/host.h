#pragma once

#include <memory>
#include <string>

#include "console/console.h"
#include "platform/file_system.h"

namespace nodalyx {

/// The host's own file system: on POSIX through the DOS path layer with the drives mapped by
/// the NODALYX_DRIVE_<letter> variables, on Windows as it is.
std::unique_ptr<FileSystem> makeHostFileSystem();

/// The command line as one text: on POSIX the arguments joined by single spaces, on Windows
/// the text after the program's name as the system gives it, so that trailing spaces count.
std::string hostCommandLine(int argc, const char* const* argv);

/// Shows the finished screen: on a console in its colours, elsewhere (a log, a pipe) as plain
/// text rows.
void showFinishedScreen(const Console& console);

}  // namespace nodalyx
