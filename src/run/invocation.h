// What nodalyx is asked to do, from its command line: a run of one node, the configuration
// check, the preview, or its usage or version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/command_line.h"

namespace nodalyx {

/// The command line taken apart once, on the way in. A first parameter that no configuration
/// path can sensibly be (--help, -h, /?, --version, --check, --print, in
/// any case) picks a mode; any
/// other command line is a run, with its own syntax screens.
struct Invocation {
    enum class Mode { run, help, version, check, print, misuse };
    Mode mode = Mode::run;
    CommandLine commandLine;     ///< a run: the command line taken apart
    std::string configPath;      ///< --check and --print: the configuration file
    std::optional<double> node;  ///< --check (when given) and --print: the node number
    std::string misuse;          ///< what is wrong with a mode's parameters
};

Invocation parseInvocation(std::string_view commandLine);

/// The text --help prints.
std::string usageText();

/// The line --version prints.
std::string versionText();

}  // namespace nodalyx
