// Numbers written as text the way the BBS's run time prints them.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace nodalyx {

/// The text numberText(long) gives, written into a small buffer of its own with spaces before
/// it: for the numbers a display shows in its cells, which need no string of their own.
class NumberText {
public:
    /// The widest cell a number can be right-aligned in.
    static constexpr std::size_t widestCell = 8;

    explicit NumberText(long value) {
        std::fill_n(chars_.begin(), widestCell + 1, ' ');
        char* digits = chars_.data() + widestCell + (value < 0 ? 0 : 1);
        end_ = static_cast<std::size_t>(std::to_chars(digits, chars_.end(), value).ptr -
                                        chars_.data());
    }
    std::string_view view() const { return {chars_.data() + widestCell, end_ - widestCell}; }
    /// The text right-aligned in a cell `width` characters wide (at most widestCell): spaces
    /// before a shorter text, only the last `width` characters of a longer one (41 in 5 gives
    /// "   41", 32768 gives "32768").
    std::string_view cell(std::size_t width) const { return {chars_.data() + end_ - width, width}; }

private:
    /// widestCell spaces, then a space or a minus sign and at most 19 digits.
    std::array<char, widestCell + 20> chars_;
    std::size_t end_;
};

/// The decimal text of a number as the BBS prints it: one leading space when the number is
/// not negative, a minus sign when it is (7 gives " 7", -5 gives "-5").
std::string numberText(long value);

/// The same for a 32-bit real number, always written positionally, never with an exponent: a
/// whole number with all its digits (12 gives " 12", 1e10 gives " 10000000000"), a fraction in
/// the shortest digits that read back as the same number (2.5 gives " 2.5", 0.0001 gives
/// " 0.0001").
std::string numberText(float value);

}  // namespace nodalyx
