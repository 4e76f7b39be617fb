// The numeric value of a text, read the way the BBS's run time reads a number.
#pragma once

#include <string_view>

namespace nodalyx {

/// The numeric value of a text, as the BBS's BASIC reads numbers out of text: an optional
/// sign, digits with an optional decimal point and an optional exponent (E or D, any case),
/// read from the start; spaces, tabs and line feeds before and inside the number are skipped
/// ("1 2" is 12); reading stops at the first character that cannot continue the number. "&H"
/// starts a hexadecimal, "&O" (or "&" and an octal digit) an octal whole number. A text that
/// does not begin with a number gives 0. Computed in 64-bit floating point; a value too large
/// for it comes out infinite, never as an error.
double numericValue(std::string_view text);

}  // namespace nodalyx
