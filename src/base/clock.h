// The clock as the programs see it: a steady time for waiting and measuring, and the local
// time as the logs and the web status write it.
#pragma once

#include <chrono>
#include <string>

namespace nodalyx {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    /// A time that only moves forward, for deadlines and durations.
    virtual TimePoint now() = 0;
    /// The local time as "YYYY-MM-DD HH:MM:SS +HHMM".
    virtual std::string localTimeText() = 0;
    /// The local time in ISO 8601 with its offset: "YYYY-MM-DDTHH:MM:SS+HH:MM".
    virtual std::string localTimeIso8601() = 0;
};

}  // namespace nodalyx
