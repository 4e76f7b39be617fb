#include "watch/watch_options.h"

#include <charconv>
#include <cmath>

namespace nodalyx {

namespace {

std::optional<double> positiveNumber(const std::string& text, bool zeroAllowed) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    if (value < 0 || (value == 0 && !zeroAllowed)) return std::nullopt;
    return value;
}

}  // namespace

ParsedWatchOptions parseWatchOptions(const std::vector<std::string>& arguments) {
    WatchOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json" || argument == "--html") {
            if (i + 1 == arguments.size()) return {std::nullopt, argument + " needs a path"};
            (argument == "--json" ? options.jsonPath : options.htmlPath) = arguments[++i];
        } else if (argument == "--refresh") {
            std::optional<double> value =
                i + 1 < arguments.size() ? positiveNumber(arguments[++i], false) : std::nullopt;
            if (!value || *value != static_cast<int>(*value)) {
                return {std::nullopt, "--refresh takes a whole number of seconds"};
            }
            options.refreshSeconds = static_cast<int>(*value);
        } else if (argument == "--poll" || argument == "--settle" || argument == "--interval") {
            if (i + 1 == arguments.size()) return {std::nullopt, argument + " needs a value"};
            bool settle = argument == "--settle";
            std::optional<double> value = positiveNumber(arguments[++i], settle);
            if (!value) return {std::nullopt, argument + " takes a positive number"};
            if (argument == "--poll") {
                options.polling = true;
                options.pollSeconds = *value;
            } else if (settle) {
                options.settleMilliseconds = *value;
            } else {
                options.intervalSeconds = *value;
            }
        } else if (!argument.empty() && argument[0] == '-' && argument.size() > 1) {
            return {std::nullopt, "unknown option " + argument};
        } else if (options.configPath.empty()) {
            options.configPath = argument;
        } else {
            return {std::nullopt, "only one configuration file can be watched"};
        }
    }
    if (options.configPath.empty()) return {std::nullopt, "no configuration file given"};
    return {options, ""};
}

}  // namespace nodalyx
