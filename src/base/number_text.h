// Numbers written as text the way the BBS's run time prints them.
#pragma once

#include <string>

namespace nodalyx {

/// The decimal text of a number as the BBS prints it: one leading space when the number is
/// not negative, a minus sign when it is (7 gives " 7", -5 gives "-5").
std::string numberText(long value);

/// The same for a 32-bit real number, always written positionally, never with an exponent: a
/// whole number with all its digits (12 gives " 12", 1e10 gives " 10000000000"), a fraction in
/// the shortest digits that read back as the same number (2.5 gives " 2.5", 0.0001 gives
/// " 0.0001").
std::string numberText(float value);

}  // namespace nodalyx
