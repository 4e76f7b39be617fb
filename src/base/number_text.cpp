#include "base/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace nodalyx {

std::string numberText(long value) {
    return std::string(NumberText(value).view());
}

std::string numberCell(long value, std::size_t width) {
    const NumberText number(value);
    const std::string_view text = number.view();
    std::string cell(width, ' ');
    const std::size_t kept = std::min(text.size(), width);
    text.copy(cell.data() + (width - kept), kept, text.size() - kept);
    return cell;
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
