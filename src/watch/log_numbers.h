// How the log writes a count and a time it refers back to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nodalyx {

/// A count with its thousands marked: "7", "3,412", "18,000".
inline std::string countText(std::uint64_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

/// A local time ("YYYY-MM-DD HH:MM:SS +HHMM") as a line written at local time `now` refers to
/// it: "10:42:07" on the same day, "2026-12-22 10:42:07" on another.
inline std::string timeSince(std::string_view time, std::string_view now) {
    if (time.size() < 19) return std::string(time);
    if (now.substr(0, 10) == time.substr(0, 10)) return std::string(time.substr(11, 8));
    return std::string(time.substr(0, 19));
}

}  // namespace nodalyx
