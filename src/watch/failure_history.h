// What the log has told of each thing that fails (a node, the configuration, the web status,
// the log), and so what it tells after the next rebuild. For each, in steady time:
//  - a failure with no history is told at once (began), and so is a failure whose diagnostic
//    differs from the one the history holds;
//  - a failure the last line said lasts is told again (lasts) once the hour after that line is
//    over, and at a reload; its end is told at once (cleared);
//  - once a failure has ended, the hour after the last line is watched: the failure coming back
//    and going again is counted, not told; at the first rebuild after that hour one line tells
//    the count, "lasts" if it fails then and "cleared" if not, and another hour is watched;
//  - an hour after the last line with no return and no failure at its end forgets the history:
//    a failure after that is told at once, as the first.
// So a failure that comes and goes costs at most one line an hour after its first two.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodalyx {

/// One thing the log tells of a subject, the kinds in the order their lines go out.
struct FailureNews {
    enum class Kind { began, lasts, cleared };
    Kind kind = Kind::began;
    std::string text;  ///< what follows the subject's name: ": error 53 (file not found) ..."
};

class FailureHistory {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    /// How long a failure told is watched before it is told again.
    static constexpr std::chrono::hours hour{1};

    /// What a rebuild at steady time `now`, local time `localTime` ("YYYY-MM-DD HH:MM:SS
    /// +HHMM"), tells of `subject`, whose diagnostic is `failure`, or null when it did not fail.
    /// A reload tells a failure at once, with its count, for a log that may have begun anew.
    std::optional<FailureNews> observe(int subject, const std::string* failure, TimePoint now,
                                       std::string_view localTime, bool reload);
    /// Drops the history of a subject that no rebuild tells of any more, without a line.
    void forget(int subject) { records_.erase(subject); }
    /// The subjects with a history, in order.
    std::vector<int> subjects() const;

private:
    struct Record {
        std::string text;             ///< the diagnostic
        std::string since;            ///< the local time of the first line of this history
        TimePoint lastTold;           ///< when the last line about it was told
        std::uint64_t times = 1;      ///< how often it began since then: once, and each return
        std::uint64_t timesTold = 1;  ///< `times` as the last line knew it
        bool failing = true;          ///< whether the last rebuild found it failing
        bool toldFailing = true;      ///< whether the last line said it fails
    };

    /// Whether nothing has happened to a record in the hour since its last line.
    static bool quiet(const Record& record, TimePoint now);
    static FailureNews tell(Record& record, TimePoint now, std::string_view localTime);

    std::map<int, Record> records_;
};

}  // namespace nodalyx
