/*
 * Splits a command line into a path and a number and narrows that number to a float, working on
 * the text alone without opening the path.
 */
#include "run/command_line.h"

#include <cfloat>
#include <cmath>

#include "base/numeric_value.h"

namespace nodalyx {

namespace {

constexpr std::size_t splitScanLimit = 199;  // a first space at position 200 or later: none

std::string_view trimSpaces(std::string_view text) {
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

}  // namespace

CommandLine parseCommandLine(std::string_view text) {
    text = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
    std::size_t lead = text.find_first_not_of(' ');
    text = lead == std::string_view::npos ? std::string_view() : text.substr(lead);

    CommandLine result;
    if (trimSpaces(text).empty()) return result;
    std::size_t space = text.find(' ');
    if (space >= splitScanLimit) {  // no space at all (npos) counts the same
        result.form = CommandLine::Form::singleParameter;
        return result;
    }
    result.form = CommandLine::Form::split;
    result.configPath = text.substr(0, space);
    // For "D:\SF.DAT  3 " the first space is at 9: the path is the 9 characters before it, and the
    // rest is trimmed to "3".
    result.nodeNumber = numericValue(trimSpaces(text.substr(space + 1)));
    return result;
}

float commandNodeOf(double nodeNumber) {
    // The range is tested while the value is still a double, because converting one too large for
    // a float is undefined; 1e39 gives 0.
    if (!std::isfinite(nodeNumber) || std::fabs(nodeNumber) > FLT_MAX) return 0;
    return static_cast<float>(nodeNumber);
}

}  // namespace nodalyx
