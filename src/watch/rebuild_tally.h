// The rebuilds the log does not tell one by one, counted for one line an hour: how many, the
// slowest, and when a display file last changed. An hour begins with the first rebuild
// counted; the first rebuild an hour or more after that ends it, gives its line, and is the
// first of the next hour. An hour in which no watched file changed and no display file
// changed gives no line, as an interval rebuild that changed nothing is not worth one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nodalyx {

class RebuildTally {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::hours hour{1};

    /// What an hour of rebuilds did; the times are local ("YYYY-MM-DD HH:MM:SS +HHMM").
    struct Hour {
        std::uint64_t rebuilds = 0;
        std::string since;  ///< when the first of them ran
        double slowestMilliseconds = 0;
        std::string lastChange;  ///< when one last changed a display file, empty for never
    };

    /// Counts a rebuild that ran at steady time `now`, local time `localTime`, for a changed
    /// file or not, and took `milliseconds`. Gives the hour it ends, when that is worth a line.
    std::optional<Hour> add(TimePoint now, std::string_view localTime, double milliseconds,
                            bool forChangedFile, bool displayChanged);

private:
    Hour hour_;
    TimePoint began_{};
    bool changes_ = false;  ///< a watched file or a display file changed in the hour
};

}  // namespace nodalyx
