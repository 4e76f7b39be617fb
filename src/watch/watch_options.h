// The command-line options of nodalyx-watch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/information_request.h"

namespace nodalyx {

/// The command line of nodalyx-watch: CONFIG [--poll SECONDS] [--settle MS]
/// [--interval SECONDS] [--json PATH] [--html PATH] [--refresh SECONDS] [--verbose].
struct WatchOptions {
    std::string configPath;
    bool polling = false;  ///< poll modification times instead of the system's notices
    double pollSeconds = 1;
    double settleMilliseconds = 50;
    double intervalSeconds = 60;
    std::string jsonPath;     ///< where to write the JSON status, empty for none
    std::string htmlPath;     ///< where to write the HTML page, empty for none
    int refreshSeconds = 60;  ///< how often the HTML page reloads itself
    bool verbose = false;     ///< log every rebuild, instead of one line an hour for them
    std::string logPath;      ///< the log in this host file instead of standard output and error

    /// The Windows service of the name given: to install with these options, to remove, or to
    /// run as (what the service manager starts: --service NAME).
    enum class Service { none, install, remove, run };
    Service service = Service::none;
    std::string serviceName;
};

/// Parses the arguments after the program's name; an error text when they are not usable.
/// --help (-h, /?) or --version as the only argument asks for that instead of a watch.
struct ParsedWatchOptions {
    std::optional<WatchOptions> options;
    std::string error;
    InformationRequest request = InformationRequest::none;
};
ParsedWatchOptions parseWatchOptions(const std::vector<std::string>& arguments);

/// The arguments an installed service is started with: "--service NAME" and every argument of
/// an --install-service command line but "--install-service NAME".
std::vector<std::string> serviceArguments(const std::vector<std::string>& installArguments,
                                          const std::string& serviceName);

inline constexpr const char* watchUsage =
    "usage: nodalyx-watch CONFIG [--poll SECONDS] [--settle MS] [--interval SECONDS] "
    "[--json PATH] [--html PATH] [--refresh SECONDS] [--verbose] [--log PATH]";

}  // namespace nodalyx
