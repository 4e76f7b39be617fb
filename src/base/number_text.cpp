#include "base/number_text.h"

#include <charconv>
#include <cmath>

namespace nodalyx {

std::string numberText(long value) {
    std::string text = std::to_string(value);
    return value < 0 ? text : " " + text;
}

std::string numberText(float value) {
    if (value == 0) value = 0;  // no "-0"
    char digits[64];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string text(digits, result.ptr);
    return std::signbit(value) ? text : " " + text;
}

}  // namespace nodalyx
