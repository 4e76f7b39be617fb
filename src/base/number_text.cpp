#include "base/number_text.h"

#include <charconv>
#include <cmath>

namespace nodalyx {

std::string numberText(long value) {
    return std::string(NumberText(value).view());
}

std::string numberText(float value) {
    if (value == 0) value = 0;  // no "-0"
    // Positional digits, never an exponent: a whole value with all its digits, a fraction with
    // the shortest digits that read back as the same value.
    char digits[128];
    auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    std::string text(digits, result.ptr);
    return std::signbit(value) ? text : " " + text;
}

}  // namespace nodalyx
