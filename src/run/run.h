// One run of NODALYX: from the command line (the nodalyx program) or from a board's
// configuration path and a node number (the watcher), to both display files or a screen.
#pragma once

#include <string>
#include <string_view>

#include "base/file_system.h"
#include "console/console.h"
#include "run/command_line.h"

namespace nodalyx {

/// How a run ended.
struct Outcome {
    static constexpr int written = 0;         ///< both display files were written
    static constexpr int runTimeError = 1;    ///< a run-time error screen was shown
    static constexpr int startUpRefused = 2;  ///< a start-up check showed its screen

    int exitStatus = written;
    std::string screenTitle;  ///< the message screen shown, empty after a normal run
    std::string diagnostic;   ///< one line for standard error, empty after a normal run
    int errorCode = 0;        ///< the run-time error code of a run-time error screen
};

/// One run of NODALYX for the command line "<config path> <node number>": the start-up checks,
/// the configuration, the board's files, the node passes and both display files, with every
/// screen drawn on `console`. Keeps no state of its own; any number of runs may be made.
Outcome run(std::string_view commandLine, FileSystem& fs, Console& console);

/// The same run for a command line already taken apart.
Outcome run(const CommandLine& commandLine, FileSystem& fs, Console& console);

/// The run of one node of a board, as the command line "<configPath> <node>" runs it once its
/// syntax is checked: the configuration file must be an ordinary file and `node` not 0, else
/// their start-up screens are shown.
Outcome runNode(std::string_view configPath, float node, FileSystem& fs, Console& console);

/// The outcome of run-time steps ended by the exception being handled: a RunError (or a failed
/// allocation, or any other standard exception) ends on its error screen on `console`, and
/// the outcome describes it; anything else goes on up. Called only from a handler.
Outcome trappedFailure(Console& console);

/// The run-time steps of a run under the error trap: a RunError they throw (or a failed
/// allocation, or any other failure) ends on its error screen on `console`, and the outcome
/// describes it.
template <typename Steps>
Outcome runTrapped(Console& console, Steps&& steps) {
    try {
        steps();
    } catch (...) {
        return trappedFailure(console);
    }
    return {};
}

}  // namespace nodalyx
