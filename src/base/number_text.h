// Numbers written as text the way the BBS's run time prints them.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace nodalyx {

/// The text numberText(long) gives, written into a small buffer of its own: for the numbers
/// a display shows in its cells, which need no string of their own.
class NumberText {
public:
    explicit NumberText(long value) {
        char* digits = chars_.data();
        if (value >= 0) *digits++ = ' ';
        const char* end = std::to_chars(digits, chars_.data() + chars_.size(), value).ptr;
        length_ = static_cast<std::size_t>(end - chars_.data());
    }
    std::string_view view() const { return {chars_.data(), length_}; }

private:
    std::array<char, 24> chars_;  ///< a space or a minus sign, then at most 19 digits
    std::size_t length_;
};

/// The decimal text of a number as the BBS prints it: one leading space when the number is
/// not negative, a minus sign when it is (7 gives " 7", -5 gives "-5").
std::string numberText(long value);

/// A number's text right-aligned in a cell `width` characters wide: spaces before a shorter
/// text, only the last `width` characters of a longer one (41 in 5 gives "   41", 32768 gives
/// "32768").
std::string numberCell(long value, std::size_t width);

/// The same for a 32-bit real number, always written positionally, never with an exponent: a
/// whole number with all its digits (12 gives " 12", 1e10 gives " 10000000000"), a fraction in
/// the shortest digits that read back as the same number (2.5 gives " 2.5", 0.0001 gives
/// " 0.0001").
std::string numberText(float value);

}  // namespace nodalyx
