/*
 * Turns the outcome of each rebuild into the lines to be logged; writing them is left to the
 * caller. rebuilt() puts together the start line, the rebuild's own line or an hour's tally, and
 * then the failures. Failures are keyed by a subject number and shown to the history, which
 * decides what is news; subjects with the same news share one line. Each line passes through
 * formed(), which adds the level or the time. The started flag, the history and the tally change
 * from call to call, so outcomes must be given once each and in time order.
 */
#include "watch/watch_log.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/line_text.h"
#include "base/version.h"
#include "watch/log_numbers.h"

namespace nodalyx {

namespace {

// Subjects are plain ints: 0 is the configuration, a node is its own number, and the web status
// and the log lie above the nodes. Their order is also the order in which failures are looked at.
// Node numbers must stay below 1000, or they would be taken for the web status or the log.
constexpr int configurationSubject = 0;
constexpr int webSubject = 1000;
constexpr int logSubject = 1001;

bool isNode(int subject) {
    return subject != configurationSubject && subject < webSubject;
}

// A negative fractionDigits gives the shortest text that reads back as the same value (60 gives
// "60", 0.5 gives "0.5"); otherwise that many decimals are written, so 12.34 with 1 gives "12.3".
// std::to_chars ignores the locale, so the decimal sign is a point everywhere.
std::string decimal(double value, int fractionDigits) {
    char digits[48];
    auto end = fractionDigits < 0 ? std::to_chars(digits, digits + sizeof digits, value).ptr
                                  : std::to_chars(digits, digits + sizeof digits, value,
                                                  std::chars_format::fixed, fractionDigits)
                                        .ptr;
    return std::string(digits, end);
}

/// A diagnostic made fit for one log line: as lineText() makes it (no byte can start a line of
/// its own or a sequence), and a long text cut with a mark, so a huge text makes no huge line.
std::string logText(std::string_view text) {
    return cutToRoom(lineText(text), {1, static_cast<int>(WatchLog::longestText), 1}, "...",
                     Charset::utf8);
}

// Strips spaces only, not tabs. The result is a view into the caller's text and must not outlive
// it; a text that is empty or all spaces gives an empty view.
std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// What failed, in one text: "configuration", "node 3", "nodes 1-3, 5, web status, log".
std::string subjectsText(const std::vector<int>& subjects) {
    // Needs a list that is not empty, as front() is read below, and that ascends, as runs are
    // found only between neighbours. failureLines() meets both: it walks a std::set, and a group
    // is made with its first subject.
    std::string nodes;
    int count = 0;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        int first = subjects[i];
        if (!isNode(first)) continue;
        // Moves i to the end of a run of consecutive nodes. For 1, 2, 3, 5 the first pass stops at
        // 3 and adds "1-3", the second adds ", 5". The isNode() test keeps node 999 from running
        // on into subject 1000.
        while (i + 1 < subjects.size() && subjects[i + 1] == subjects[i] + 1 &&
               isNode(subjects[i + 1]))
            ++i;
        int last = subjects[i];
        count += last - first + 1;
        if (!nodes.empty()) nodes += ", ";
        nodes += std::to_string(first);
        // Two neighbours are listed as "1, 2"; a dash is used from three nodes on.
        if (last > first) nodes += (last == first + 1 ? ", " : "-") + std::to_string(last);
    }
    std::vector<std::string> parts;
    if (subjects.front() == configurationSubject) parts.emplace_back("configuration");
    // count is the number of nodes, not of runs, so "1-3" still reads "nodes".
    if (count > 0) parts.push_back((count == 1 ? "node " : "nodes ") + nodes);
    for (auto [subject, name] :
         {std::pair{webSubject, "web status"}, std::pair{logSubject, "log"}}) {
        if (std::find(subjects.begin(), subjects.end(), subject) != subjects.end())
            parts.emplace_back(name);
    }
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

/// Every failure of a rebuild by what failed. An unread configuration says nothing of the
/// nodes and the web status.
std::map<int, std::string> failuresOf(const RebuildReport& report) {
    std::map<int, std::string> failures;
    if (!report.configurationRead) {
        std::string_view text = report.configurationError;
        // The report words it as the whole line of a watcher that cannot start.
        if (text.starts_with("nodalyx-watch: ")) text.remove_prefix(15);
        failures[configurationSubject] = logText(text);
        return failures;
    }
    if (!report.boardError.empty()) {
        // Here the configuration was read but the board as a whole has an error. It is filed under
        // the configuration's subject, yet the failures of the nodes, the web status and the log
        // are still collected below.
        std::string_view text = report.boardError;
        if (text.starts_with("nodalyx-watch: ")) text.remove_prefix(15);
        failures[configurationSubject] = logText(text);
    }
    for (const NodeFailure& f : report.failures) {
        // Assigned by node number, so of two failures of one node the later one stays. A title "
        // WHO " with the diagnostic "no file" gives "WHO - no file".
        failures[f.node] = logText(std::string(trimmed(f.screenTitle)) + " - " + f.diagnostic);
    }
    if (!report.webError.empty()) failures[webSubject] = logText("not written: " + report.webError);
    if (!report.logRefusal.empty()) {
        failures[logSubject] =
            logText("not written (its lines go to standard error): " + report.logRefusal);
    }
    return failures;
}

/// Lines that say the same of several subjects, kept in the order of their first subject.
struct Groups {
    // A vector and not a map, because a map would sort the lines by their text and lose the order
    // in which they were added.
    std::vector<std::pair<std::string, std::vector<int>>> groups;

    void add(int subject, std::string text) {
        for (auto& [said, subjects] : groups) {
            if (said == text) return subjects.push_back(subject);
        }
        groups.emplace_back(std::move(text), std::vector<int>{subject});
    }
};

/// The line of an hour of rebuilds not told one by one.
std::string hourLine(const RebuildTally::Hour& hour, std::string_view localTime) {
    std::string line = "rebuilt " + countText(hour.rebuilds) +
                       (hour.rebuilds == 1 ? " time" : " times") + " since " +
                       timeSince(hour.since, localTime) + ", slowest " +
                       decimal(hour.slowestMilliseconds, 1) + " ms; ";
    // An empty lastChange means the tally has no change of the display files to tell of.
    if (hour.lastChange.empty()) return line + "no display file changed";
    return line + "the display files last changed at " + timeSince(hour.lastChange, localTime);
}

}  // namespace

std::string formLine(LineKind kind, std::string_view text, const JournalStreams& journal,
                     std::string_view localTime) {
    // A failure bound for the journal becomes "<3>text" and a report "<6>text"; localTime is then
    // left out even when given.
    if (journal.takes(kind))
        return "<" + std::to_string(static_cast<int>(kind)) + ">" + std::string(text);
    if (localTime.empty()) return std::string(text);
    return std::string(localTime) + " " + std::string(text);
}

WatchLog::WatchLog(WatchSetup setup) : setup_(std::move(setup)) {}

std::vector<LogLine> WatchLog::rebuilt(const RebuildOutcome& outcome, TimePoint now,
                                       std::string_view localTime) {
    const RebuildReport& report = outcome.report;
    std::vector<LogLine> lines;
    using Kind = RebuildReason::Kind;
    const Kind kind = outcome.reason.kind;
    if (!started_) {
        // Set before the configuration is looked at, so the start line has its one chance in the
        // first call. If that call returns early, neither the history nor the tally hears of the
        // rebuild.
        started_ = true;
        // The whole line of a watcher that cannot start, as a program's diagnostic: no stamp.
        if (!report.configurationRead)
            return {formed(LineKind::failure, "", report.configurationError)};
        lines.push_back(formed(LineKind::report, localTime, startLine(report)));
    }
    // The tally is asked only in the other branch, so a rebuild with a line of its own is not
    // counted in the hour's line as well.
    if (kind == Kind::start || kind == Kind::reload || setup_.verbose) {
        lines.push_back(formed(LineKind::report, localTime, rebuildLine(outcome)));
    } else if (std::optional<RebuildTally::Hour> hour =
                   tally_.add(now, localTime, outcome.milliseconds, kind == Kind::fileChanged,
                              outcome.displayFilesChanged)) {
        lines.push_back(formed(LineKind::report, localTime, hourLine(*hour, localTime)));
    }
    std::vector<LogLine> failures = failureLines(report, now, localTime, kind == Kind::reload);
    lines.insert(lines.end(), failures.begin(), failures.end());
    return lines;
}

std::vector<LogLine> WatchLog::failureLines(const RebuildReport& report, TimePoint now,
                                            std::string_view localTime, bool reload) {
    std::map<int, std::string> current = failuresOf(report);
    std::set<int> subjects;
    for (const auto& [subject, text] : current)
        subjects.insert(subject);
    // Adds the subjects the history knows, so that one which no longer fails is looked at too and
    // can be reported as cleared. Working from this separate set also lets the loop below change
    // the history.
    for (int subject : history_.subjects())
        subjects.insert(subject);
    // Began, lasts, cleared: the order of the lines.
    Groups news[3];
    for (int subject : subjects) {
        // An unread configuration says nothing of the nodes and the web status.
        if (!report.configurationRead && subject != configurationSubject) continue;
        auto found = current.find(subject);
        // Null tells the history that the subject did not fail this time. Otherwise it points into
        // `current`, which must live through the loop.
        const std::string* failure = found == current.end() ? nullptr : &found->second;
        // A node beyond a lowered NUMNODES is no longer rebuilt: forgotten, not cleared.
        if (failure == nullptr && isNode(subject) && subject > report.nodes) {
            history_.forget(subject);
            continue;
        }
        // No news means no line: the failure stays in the history and is left out of this
        // rebuild's log.
        if (std::optional<FailureNews> told =
                history_.observe(subject, failure, now, localTime, reload)) {
            // The kind's value is the index into news, so the values of FailureNews::Kind must
            // stay within 0 to 2.
            news[static_cast<int>(told->kind)].add(subject, std::move(told->text));
        }
    }
    std::vector<LogLine> lines;
    using News = FailureNews::Kind;
    for (News kind : {News::began, News::lasts, News::cleared}) {
        LineKind line = kind == News::cleared ? LineKind::report : LineKind::failure;
        // No separator is put between the subjects and the text, so the history's text has to
        // begin with its own.
        for (const auto& [text, said] : news[static_cast<int>(kind)].groups)
            lines.push_back(formed(line, localTime, subjectsText(said) + text));
    }
    return lines;
}

std::string WatchLog::startLine(const RebuildReport& report) const {
    // The interval is printed in its shortest form, so 60 reads "60 s" and 0.5 reads "0.5 s".
    std::string line =
        "nodalyx-watch " + std::string(projectVersion) + " watching " + setup_.configPath + ": " +
        std::to_string(report.nodes) + (report.nodes == 1 ? " node" : " nodes") + ", " +
        (setup_.method.empty() ? "watching" : setup_.method) + ", a full rebuild every " +
        decimal(setup_.intervalSeconds, -1) + " s; writing the display files";
    if (!setup_.jsonPath.empty()) line += ", JSON status " + setup_.jsonPath;
    if (!setup_.htmlPath.empty()) line += ", web page " + setup_.htmlPath;
    return line;
}

std::string WatchLog::rebuildLine(const RebuildOutcome& outcome) const {
    const RebuildReport& report = outcome.report;
    std::string why;
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a new Kind; without a case its line would end in empty brackets.
    switch (outcome.reason.kind) {
        case RebuildReason::Kind::start:
            why = "start";
            break;
        case RebuildReason::Kind::fileChanged:
            // A change source that cannot tell which file changed leaves it empty.
            why = outcome.reason.file.empty() ? "a watched file changed"
                                              : logText(outcome.reason.file) + " changed";
            break;
        case RebuildReason::Kind::interval:
            why = "interval";
            break;
        case RebuildReason::Kind::newWatches:
            why = "new files watched";
            break;
        case RebuildReason::Kind::reload:
            why = "reload";
            break;
    }
    std::string taken = " in " + decimal(outcome.milliseconds, 1) + " ms (" + why + ")";
    // Comes before the node count is used, since no node was rebuilt without a configuration.
    if (!report.configurationRead) return "rebuilt no node" + taken + ": configuration not read";
    std::string line = "rebuilt " + std::to_string(report.nodes) +
                       (report.nodes == 1 ? " node" : " nodes") + taken;
    if (!report.failures.empty()) line += ", " + std::to_string(report.failures.size()) + " failed";
    if (!report.webError.empty()) line += ", web status not written";
    return line;
}

LogLine WatchLog::formed(LineKind kind, std::string_view localTime, const std::string& text) const {
    return {kind, formLine(kind, text, setup_.journal, localTime)};
}

}  // namespace nodalyx
