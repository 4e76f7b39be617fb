#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nodalyx {

/// The command line of nodalyx-watch: CONFIG [--poll SECONDS] [--settle MS] [--interval SECONDS].
struct WatchOptions {
    std::string configPath;
    bool polling = false;  ///< poll modification times instead of the system's notices
    double pollSeconds = 1;
    double settleMilliseconds = 50;
    double intervalSeconds = 60;
};

/// Parses the arguments after the program's name; an error text when they are not usable.
struct ParsedWatchOptions {
    std::optional<WatchOptions> options;
    std::string error;
};
ParsedWatchOptions parseWatchOptions(const std::vector<std::string>& arguments);

inline constexpr const char* watchUsage =
    "usage: nodalyx-watch CONFIG [--poll SECONDS] [--settle MS] [--interval SECONDS]";

}  // namespace nodalyx
