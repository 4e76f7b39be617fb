/*
 * Each call first closes an hour that is over, then counts its own rebuild, so a returned Hour
 * never includes the rebuild that ended it.
 */
#include "watch/rebuild_tally.h"

#include <algorithm>
#include <utility>

namespace nodalyx {

std::optional<RebuildTally::Hour> RebuildTally::add(TimePoint now, std::string_view localTime,
                                                    double milliseconds, bool forChangedFile,
                                                    bool displayChanged) {
    std::optional<Hour> over;
    if (hour_.rebuilds > 0 && now - began_ >= hour) {
        if (changes_) over = std::move(hour_);
        hour_ = {};
        changes_ = false;
    }
    // An hour starts at its first rebuild, not where the last one ended: with rebuilds at minutes
    // 0, 70 and 125, the last two share an hour.
    if (hour_.rebuilds == 0) {
        began_ = now;
        hour_.since = localTime;
    }
    ++hour_.rebuilds;
    hour_.slowestMilliseconds = std::max(hour_.slowestMilliseconds, milliseconds);
    if (displayChanged) hour_.lastChange = localTime;
    changes_ = changes_ || forChangedFile || displayChanged;
    return over;
}

}  // namespace nodalyx
