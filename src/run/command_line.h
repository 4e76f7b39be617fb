// The command line of nodalyx taken apart into the configuration path and node number.
#pragma once

#include <string>
#include <string_view>

namespace nodalyx {

/// The command line "NODALYX <Full Path To Config File> <Nodenumber>" taken apart.
struct CommandLine {
    enum class Form { empty, singleParameter, split };
    Form form = Form::empty;
    std::string configPath;  ///< before the first space, in the case it was typed
    double nodeNumber = 0;   ///< the numeric value of the rest, trimmed
};

/// Splits the command line at its first space (within the first 199 characters): the path
/// before it, the numeric value of what follows. Leading spaces are removed and the text ends
/// at a carriage return or NUL.
CommandLine parseCommandLine(std::string_view commandLine);

/// The node number as the 32-bit real the run keeps; a value beyond that range becomes 0, so
/// that it is refused like 0.
float commandNodeOf(double nodeNumber);

}  // namespace nodalyx
