/*
 * Turns the watcher's command line into WatchOptions, or into a message saying why it was refused.
 * parseWatchOptions() walks the arguments once, each option taking its value from the next one,
 * and looks up timing and service options in two tables. The first error ends the parse, and no
 * options are returned with it. serviceArguments() goes the other way: it rewrites an install
 * command into the arguments the service is started with, which are parsed here again.
 */
#include "watch/watch_options.h"

#include <charconv>
#include <cmath>

namespace nodalyx {

namespace {

/// A finite number from `lowest` to `highest`, the whole text being the number.
std::optional<double> numberWithin(const std::string& text, double lowest, double highest) {
    // std::from_chars takes no leading space or plus sign and ignores the locale. Comparing `end`
    // refuses leftovers as in "5s", while "1e3" is read as 1000. It also accepts "inf" and "nan",
    // hence std::isfinite(): a NaN would pass both range tests below, as each comparison with it
    // is false.
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

/// The values each timing option accepts: beyond them a wait would overflow, spin or never end.
struct TimingRange {
    const char* option;
    double lowest;
    double highest;
    const char* refusal;
};
// Both bounds are allowed. Each refusal repeats its numbers as text, so change them together. The
// loop cuts the interval to whole milliseconds: 0.001 s is 1 ms, and anything less would become 0
// and make it rebuild without a pause.
constexpr TimingRange timingRanges[] = {
    {"--poll", 0.01, 86400, "--poll takes seconds from 0.01 to 86400"},
    {"--settle", 0, 60000, "--settle takes milliseconds from 0 to 60000"},
    {"--interval", 0.001, 86400, "--interval takes seconds from 0.001 to 86400"},
};

// Returns a pointer into the constant table, valid for the whole run, or null for any other
// option, which lets the parser try its next branch.
const TimingRange* timingRangeOf(const std::string& option) {
    for (const TimingRange& range : timingRanges) {
        if (option == range.option) return &range;
    }
    return nullptr;
}

struct ServiceOption {
    const char* option;
    WatchOptions::Service service;
};
constexpr ServiceOption serviceOptions[] = {
    {"--install-service", WatchOptions::Service::install},
    {"--remove-service", WatchOptions::Service::remove},
    {"--service", WatchOptions::Service::run},
};

const ServiceOption* serviceOptionOf(const std::string& option) {
    for (const ServiceOption& known : serviceOptions) {
        if (option == known.option) return &known;
    }
    return nullptr;
}

/// A service's name is a key of the system's service database: no slashes in it.
bool usableServiceName(const std::string& name) {
    return !name.empty() && name.size() <= 256 && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

ParsedWatchOptions parseWatchOptions(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1) {
        // Asked only of a lone argument: "--help" beside others falls through to the loop and is
        // refused as an unknown option.
        InformationRequest request = informationRequestOf(arguments[0]);
        if (request != InformationRequest::none) return {std::nullopt, "", request};
    }
    WatchOptions options;
    // Branches that take a value move i past it, so a value is never read as an option, even when
    // it starts with a dash. A path, timing or refresh option given twice keeps its last value.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--json" || argument == "--html") {
            if (i + 1 == arguments.size()) return {std::nullopt, argument + " needs a path"};
            (argument == "--json" ? options.jsonPath : options.htmlPath) = arguments[++i];
        } else if (argument == "--refresh") {
            std::optional<double> value =
                i + 1 < arguments.size() ? numberWithin(arguments[++i], 1, 86400) : std::nullopt;
            // A missing value, one out of range and a fraction share this message. The range was
            // checked first, so the cast cannot overflow; 1.5 becomes 1, differs and is refused.
            if (!value || *value != static_cast<int>(*value)) {
                return {std::nullopt, "--refresh takes a whole number of seconds from 1 to 86400"};
            }
            options.refreshSeconds = static_cast<int>(*value);
        } else if (const TimingRange* range = timingRangeOf(argument)) {
            if (i + 1 == arguments.size()) return {std::nullopt, argument + " needs a value"};
            std::optional<double> value =
                numberWithin(arguments[++i], range->lowest, range->highest);
            if (!value) return {std::nullopt, range->refusal};
            if (argument == "--poll") {
                options.polling = true;
                options.pollSeconds = *value;
            } else if (argument == "--settle") {
                options.settleMilliseconds = *value;
            } else {
                // Reached by --interval as the one row left; a new row in timingRanges needs a
                // branch of its own above.
                options.intervalSeconds = *value;
            }
        } else if (argument == "--log") {
            if (i + 1 == arguments.size()) return {std::nullopt, "--log needs a path"};
            options.logPath = arguments[++i];
        } else if (const ServiceOption* service = serviceOptionOf(argument)) {
            if (i + 1 == arguments.size() || !usableServiceName(arguments[i + 1])) {
                return {std::nullopt, argument + " needs a service name without slashes"};
            }
            // Any second service option is refused, whichever of the three it is.
            if (options.service != WatchOptions::Service::none) {
                return {std::nullopt, "only one of --install-service and --remove-service"};
            }
            options.service = service->service;
            options.serviceName = arguments[++i];
        } else if (!argument.empty() && argument[0] == '-' && argument.size() > 1) {
            // A single "-" does not come here: it is taken as the configuration path.
            return {std::nullopt, "unknown option " + argument};
        } else if (options.configPath.empty()) {
            options.configPath = argument;
        } else {
            return {std::nullopt, "only one configuration file can be watched"};
        }
    }
    if (options.service == WatchOptions::Service::remove) {
        // Exactly the option and its name: removing needs no configuration, so this returns before
        // the check for one.
        if (arguments.size() != 2) return {std::nullopt, "--remove-service takes only a name"};
        return {options, ""};
    }
    if (options.configPath.empty()) return {std::nullopt, "no configuration file given"};
    return {options, ""};
}

std::vector<std::string> serviceArguments(const std::vector<std::string>& installArguments,
                                          const std::string& serviceName) {
    // Expects arguments that parseWatchOptions() has accepted, so a name follows
    // --install-service. With serviceName "W", the arguments --install-service W WHO.CFG --verbose
    // become --service W WHO.CFG --verbose.
    std::vector<std::string> started{"--service", serviceName};
    for (std::size_t i = 0; i < installArguments.size(); ++i) {
        if (installArguments[i] == "--install-service") {
            // Skips the name as well, which would otherwise be read as the configuration path.
            ++i;
        } else {
            started.push_back(installArguments[i]);
        }
    }
    return started;
}

}  // namespace nodalyx
