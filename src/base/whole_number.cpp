/*
 * Rounds reals by their distance from the floor, then clamps before narrowing to 16 bits.
 */
#include "base/whole_number.h"

#include <cmath>

namespace nodalyx {

double roundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    double below = std::floor(value);
    double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    // Exactly half: -2.5 has floor -3, which is odd, so the result is -2.
    return std::fmod(below, 2) == 0 ? below : below + 1;
}

std::int16_t toInt16Clamped(double value) {
    double whole = roundHalfEven(value);
    if (std::isnan(whole)) return 0;
    if (whole <= INT16_MIN) return INT16_MIN;
    if (whole >= INT16_MAX) return INT16_MAX;
    return static_cast<std::int16_t>(whole);
}

}  // namespace nodalyx
