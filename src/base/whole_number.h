// Rounding to whole numbers: half to even, and 16-bit integers from reals.
#pragma once

#include <cstdint>

namespace nodalyx {

/// The nearest whole number, an exact half going to the even neighbour (2.5 gives 2, 3.5
/// gives 4), whatever rounding mode the host has set.
double roundHalfEven(double value);

/// A value made a signed 16-bit field: rounded half to even, then held to -32768..32767.
std::int16_t toInt16Clamped(double value);

}  // namespace nodalyx
