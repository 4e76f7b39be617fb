/*
 * Decides after each rebuild whether a subject's state earns a log line. observe first drops a
 * record whose hour passed quietly, then starts a fresh one for a new or different diagnostic, and
 * otherwise updates the count and lets tell word the line. tell also stores what that line said,
 * and the later calls decide by those marks.
 */
#include "watch/failure_history.h"

#include "watch/log_numbers.h"

namespace nodalyx {

std::optional<FailureNews> FailureHistory::observe(int subject, const std::string* failure,
                                                   TimePoint now, std::string_view localTime,
                                                   bool reload) {
    auto it = records_.find(subject);
    // This comes before the text comparison, as the same failure returning after a quiet hour
    // would otherwise pass for a repeat of the old one.
    if (it != records_.end() && quiet(it->second, now)) {
        records_.erase(it);
        it = records_.end();
    }
    // A different diagnostic replaces the whole record, so its count restarts at 1 and its since
    // at this rebuild.
    if (failure != nullptr && (it == records_.end() || it->second.text != *failure)) {
        records_[subject] = Record{*failure, std::string(localTime), now};
        return FailureNews{FailureNews::Kind::began, ": " + *failure};
    }
    if (it == records_.end()) return std::nullopt;
    Record& record = it->second;
    const bool failing = failure != nullptr;
    // Only a return counts: failing, gone, failing, failing makes times 2.
    if (failing && !record.failing) ++record.times;
    record.failing = failing;
    const bool hourOver = now - record.lastTold >= hour;
    // A failure is told when its hour is over, or at a reload; an end at once when the last
    // line said it fails, else when the hour is over.
    if (failing ? !hourOver && !reload : !record.toldFailing && !hourOver) return std::nullopt;
    return tell(record, now, localTime);
}

std::vector<int> FailureHistory::subjects() const {
    std::vector<int> subjects;
    for (const auto& [subject, record] : records_)
        subjects.push_back(subject);
    return subjects;
}

bool FailureHistory::quiet(const Record& record, TimePoint now) {
    // A return that has already ended leaves times above timesTold, which keeps the record until
    // tell has reported it.
    return !record.failing && record.times == record.timesTold && now - record.lastTold >= hour;
}

FailureNews FailureHistory::tell(Record& record, TimePoint now, std::string_view localTime) {
    const std::string since = timeSince(record.since, localTime);
    const std::string count = countText(record.times) + " times since " + since;
    record.lastTold = now;
    record.timesTold = record.times;
    record.toldFailing = record.failing;
    if (record.failing) {
        return {FailureNews::Kind::lasts,
                record.times == 1 ? ": still failing since " + since + ": " + record.text
                                  : ": failed " + count + ", failing now: " + record.text};
    }
    return {FailureNews::Kind::cleared, record.times == 1
                                            ? ": no longer failing (had failed since " + since + ")"
                                            : ": no longer failing (failed " + count + ")"};
}

}  // namespace nodalyx
