// The log as a state machine: sequences of rebuilds on a clock that moves only as the table
// says, each with the board it found, and the lines the log gives for them, in order.

#include <gtest/gtest.h>

#include <cstdio>

#include "watch/watch_log.h"

namespace nodalyx {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;
using Kind = RebuildReason::Kind;

/// What a rebuild of a three-node board can find.
enum class Board {
    fine,
    node1Fails,
    node1FailsOtherwise,  ///< another diagnostic
    mixed,                ///< nodes 1 and 2 fail alike, node 3 with a long text, the web status
    unread,               ///< the configuration could not be read
    oneNode,              ///< NUMNODES lowered to 1, nothing failing
};

// Starts from a good report on three nodes, so that a case sets just what differs from it.
RebuildReport reportOf(Board board) {
    RebuildReport report;
    report.configurationRead = true;
    report.nodes = 3;
    // The title has a space at either end, as screen titles do. The log drops them, which is why
    // the expected text `unable` has none.
    const NodeFailure unable{1, " Unable To Find Or Create File ", "gone"};
    switch (board) {
        case Board::fine:
            break;
        case Board::node1Fails:
            report.failures = {unable};
            break;
        case Board::node1FailsOtherwise:
            report.failures = {{1, " Undefined Error ", "other"}};
            break;
        case Board::mixed: {
            std::string longText(500, 'x');
            longText[10] = '\n';  // a control character never starts a line of its own
            // Node 2 repeats node 1's title and diagnostic exactly, as the log joins nodes into
            // "nodes 1, 2" when their failures are alike. Node 3 differs and gets its own line.
            report.failures = {unable,
                               {2, unable.screenTitle, unable.diagnostic},
                               {3, " Undefined Error ", longText}};
            report.webError = "error 76 (path not found): writing /www/who.json";
            break;
        }
        case Board::unread:
            // With no configuration there are no nodes to speak of, so the log must not take the
            // absence of node failures for a recovery.
            report.configurationRead = false;
            report.nodes = 0;
            // The leading program name is left out of the log's line, which goes straight from
            // "configuration:" to "error 53".
            report.configurationError =
                "nodalyx-watch: error 53 (file not found): opening C:\\WHO.CFG";
            break;
        case Board::oneNode:
            report.nodes = 1;
            break;
    }
    return report;
}

/// The local time `elapsed` after 2026-12-22 10:00:00.
std::string localTime(Ms elapsed) {
    // Fractions of a second are cut off, so a rebuild at 10.6 s is stamped 10:00:10. The count
    // starts from 10:00, so 14 hours give 86,400 s and with them day 23 at 00:00:00.
    long long s = 10 * 3600 + std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char out[128];
    std::snprintf(out, sizeof out, "2026-12-%02lld %02lld:%02lld:%02lld +0000", 22 + s / 86400,
                  s / 3600 % 24, s / 60 % 60, s % 60);
    return out;
}

/// A line as the table gives it: "err " before a failure, the stamp of the first day without
/// its date and offset ("10:00:10 ...").
std::string shown(const LogLine& line) {
    std::string text = line.text;
    // The date with its space takes 11 characters and the time 8, so the offset begins at 19.
    // Journal lines, which have no stamp, and lines of a later day stay whole.
    if (text.starts_with("2026-12-22 ") && text.substr(19, 6) == " +0000") {
        // The offset goes first; removing the date before it would move its position.
        text.erase(19, 6);
        text.erase(0, 11);
    }
    return (line.kind == LineKind::failure ? "err " : "") + text;
}

/// `count` rebuilds for one reason, `every` apart from `at`, finding the board as `boards`
/// says, one after another in turn.
struct Rebuilds {
    // Measured from the start of the case, not from the group before. Groups are listed in order
    // of time, as the log compares a rebuild with what it was told earlier.
    Ms at;
    Kind why;
    // Starts over when it runs out. Three failing and three fine boards over 100 rebuilds make 16
    // full turns and 4 more, so the failure begins 17 times.
    std::vector<Board> boards = {Board::fine};
    int count = 1;
    Ms every = 200ms;
    // False for a rebuild that left the display files as they were. An hour in which nothing
    // changed gets no summary line, so the interval rebuilds of a quiet board stay out of the log.
    bool displayChanged = true;
    // The storm case gives a single rebuild 24 here, which must come out as the slowest of 18,000.
    double milliseconds = 1.5;
};

// The rules for failures, as the cases show them: a first failure, a changed diagnostic and a
// first recovery are told at once. A failure that then comes back is held until an hour after the
// last line about it, and told with its count. One that lasts is repeated after an hour, and a
// reload tells it at once and starts that hour afresh.
struct LogCase {
    const char* name;
    std::vector<Rebuilds> rebuilds;  ///< the first is the start
    std::vector<std::string> lines;
    // Gives a line for a rebuild at once, which takes the place of the hourly summary.
    bool verbose = false;
    // When set, a line begins with its syslog level, <6> for information and <3> for an error, and
    // has no stamp, since the journal keeps its own times.
    JournalStreams journal = {};
};

// The text reflects the settings the test hands to WatchLog: the configuration path, "script" and
// 60 seconds.
const std::string start =
    "10:00:00 nodalyx-watch 1.2 watching C:\\WHO.CFG: 3 nodes, script, a full rebuild every "
    "60 s; writing the display files";
const std::string started = "10:00:00 rebuilt 3 nodes in 1.5 ms (start)";
const std::string unable = "Unable To Find Or Create File - gone";

// The log has no timer: a line that falls due waits for the next rebuild. In the storm case the
// hour from 10:00:10 is over at 11:00:10, but the next rebuild comes at 3660 s, so the summary is
// stamped 11:01:00. Its count, 9000 + 1 + 8999 = 18,000, leaves out the rebuild that brings it. A
// reload has a line of its own and is not counted either: the lasting failure has 1 + 29 rebuilds
// before its reload and 30 after it, which makes 60.
const LogCase logCases[] = {
    {"a quiet board: the start, then nothing for three hours of interval rebuilds",
     {{0s, Kind::start},
      {0s, Kind::newWatches, {Board::fine}, 1, 0s, false},
      {60s, Kind::interval, {Board::fine}, 180, 60s, false}},
     {start, started}},
    {"a storm of changes for an hour: one line for the hour, none for an hour of nothing",
     {{0s, Kind::start},
      {10s, Kind::fileChanged, {Board::fine}, 9000},
      {1810s, Kind::fileChanged, {Board::fine}, 1, 0s, true, 24},
      {1810200ms, Kind::fileChanged, {Board::fine}, 8999},
      {3660s, Kind::interval, {Board::fine}, 121, 60s, false}},
     {start, started,
      "11:01:00 rebuilt 18,000 times since 10:00:10, slowest 24.0 ms; the display files last "
      "changed at 11:00:09"}},
    {"--verbose: a line for every rebuild, none for the hour",
     {{0s, Kind::start},
      {10s, Kind::fileChanged, {Board::fine}, 3},
      {70s, Kind::interval, {Board::fine}, 1, 0s, false},
      {3700s, Kind::fileChanged}},
     {start, started, "10:00:10 rebuilt 3 nodes in 1.5 ms (/b/sfwhoson.dat changed)",
      "10:00:10 rebuilt 3 nodes in 1.5 ms (/b/sfwhoson.dat changed)",
      "10:00:10 rebuilt 3 nodes in 1.5 ms (/b/sfwhoson.dat changed)",
      "10:01:10 rebuilt 3 nodes in 1.5 ms (interval)",
      "11:01:40 rebuilt 3 nodes in 1.5 ms (/b/sfwhoson.dat changed)"},
     true},
    {"a failure at once the first time, another diagnostic at once, the end at once",
     {{0s, Kind::start},
      {10s, Kind::fileChanged, {Board::node1Fails}, 5, 1s},
      {20s, Kind::fileChanged, {Board::node1FailsOtherwise}},
      {300s, Kind::fileChanged}},
     {start, started, "err 10:00:10 node 1: " + unable,
      "err 10:00:20 node 1: Undefined Error - other",
      "10:05:00 node 1: no longer failing (had failed since 10:00:20)"}},
    {"a failure that comes and goes 17 times in 20 s: told once, its first end once, then the "
     "count an hour on; after a quiet hour a failure is a first one again",
     {{0s, Kind::start},
      {10s,
       Kind::fileChanged,
       {Board::node1Fails, Board::node1Fails, Board::node1Fails, Board::fine, Board::fine,
        Board::fine},
       100},
      {70s, Kind::interval, {Board::fine}, 121, 60s, false},
      {7500s, Kind::fileChanged, {Board::node1Fails}}},
     {start, started, "err 10:00:10 node 1: " + unable,
      "10:00:10 node 1: no longer failing (had failed since 10:00:10)",
      "11:00:10 rebuilt 159 times since 10:00:10, slowest 1.5 ms; the display files last "
      "changed at 10:00:29",
      "11:01:10 node 1: no longer failing (failed 17 times since 10:00:10)",
      "err 12:05:00 node 1: " + unable}},
    {"a failure that comes back and stays: told with its count once the hour is over, its end "
     "at once",
     {{0s, Kind::start},
      {10s, Kind::fileChanged, {Board::node1Fails, Board::fine}, 4, 1s},
      {20s, Kind::fileChanged, {Board::node1Fails}},
      {80s, Kind::interval, {Board::node1Fails}, 60, 60s, false},
      {3700s, Kind::fileChanged}},
     {start, started, "err 10:00:10 node 1: " + unable,
      "10:00:11 node 1: no longer failing (had failed since 10:00:10)",
      "11:00:20 rebuilt 64 times since 10:00:10, slowest 1.5 ms; the display files last "
      "changed at 10:00:20",
      "err 11:00:20 node 1: failed 3 times since 10:00:10, failing now: " + unable,
      "11:01:40 node 1: no longer failing (failed 3 times since 10:00:10)"}},
    {"a lasting failure: told again an hour on; a reload tells it at once and its hour begins "
     "there",
     {{0s, Kind::start},
      {10s, Kind::fileChanged, {Board::node1Fails}},
      {70s, Kind::interval, {Board::node1Fails}, 29, 60s, false},
      {1800s, Kind::reload, {Board::node1Fails}},
      {1810s, Kind::interval, {Board::node1Fails}, 90, 60s, false}},
     {start, started, "err 10:00:10 node 1: " + unable,
      "10:30:00 rebuilt 3 nodes in 1.5 ms (reload), 1 failed",
      "err 10:30:00 node 1: still failing since 10:00:10: " + unable,
      "11:00:10 rebuilt 60 times since 10:00:10, slowest 1.5 ms; the display files last "
      "changed at 10:00:10",
      "err 11:30:10 node 1: still failing since 10:00:10: " + unable}},
    {"across midnight: the times referred to with their dates",
     {{0s, Kind::start},
      {10s, Kind::fileChanged, {Board::node1Fails}},
      {14h, Kind::interval, {Board::node1Fails}, 1, 0s, false}},
     {start, started, "err 10:00:10 node 1: " + unable,
      "2026-12-23 00:00:00 +0000 rebuilt 1 time since 2026-12-22 10:00:10, slowest 1.5 ms; the "
      "display files last changed at 2026-12-22 10:00:10",
      "err 2026-12-23 00:00:00 +0000 node 1: still failing since 2026-12-22 10:00:10: " + unable}},
    {"a reload tells a failure that came back, with its count, and nothing of one that ended",
     {{0s, Kind::start},
      {10s, Kind::fileChanged, {Board::node1Fails, Board::fine}, 3, 1s},
      {600s, Kind::reload, {Board::node1Fails}},
      {610s, Kind::fileChanged},
      {1200s, Kind::reload}},
     {start, started, "err 10:00:10 node 1: " + unable,
      "10:00:11 node 1: no longer failing (had failed since 10:00:10)",
      "10:10:00 rebuilt 3 nodes in 1.5 ms (reload), 1 failed",
      "err 10:10:00 node 1: failed 2 times since 10:00:10, failing now: " + unable,
      "10:10:10 node 1: no longer failing (failed 2 times since 10:00:10)",
      "10:20:00 rebuilt 3 nodes in 1.5 ms (reload)"}},
    {"on the journal: each line led by its level; failures grouped by what failed, long texts "
     "cut; an unread configuration says nothing of the nodes; nodes beyond a lowered NUMNODES "
     "forgotten, not cleared",
     {{0s, Kind::start, {Board::mixed}},
      {10s, Kind::fileChanged, {Board::unread}},
      {20s, Kind::fileChanged, {Board::oneNode}},
      {3700s, Kind::interval, {Board::oneNode}, 1, 0s, false}},
     {"<6>nodalyx-watch 1.2 watching C:\\WHO.CFG: 3 nodes, script, a full rebuild every 60 s; "
      "writing the display files",
      "<6>rebuilt 3 nodes in 1.5 ms (start), 3 failed, web status not written",
      "err <3>nodes 1, 2: " + unable,
      "err <3>node 3: Undefined Error - " + std::string(10, 'x') + "\\x0A" + std::string(165, 'x') +
          "...",
      "err <3>web status: not written: error 76 (path not found): writing /www/who.json",
      "err <3>configuration: error 53 (file not found): opening C:\\WHO.CFG",
      "<6>configuration: no longer failing (had failed since 10:00:10)",
      "<6>node 1, web status: no longer failing (had failed since 10:00:00)",
      "<6>rebuilt 2 times since 10:00:10, slowest 1.5 ms; the display files last changed at "
      "10:00:20"},
     false,
     {true, true}},
};

// Plays a sequence through a single log, since what it says depends on what it has said before,
// and compares all its lines at the end. A line too many fails the case just as a missing one
// does.
TEST(WatchLogStates, EachSequenceOfRebuildsGivesItsLines) {
    for (const LogCase& c : logCases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so that no failure or hour is carried over from the case
        // before.
        WatchLog log({"C:\\WHO.CFG", "script", 60, "", "", c.verbose, c.journal});
        std::vector<std::string> lines;
        for (const Rebuilds& r : c.rebuilds) {
            for (int i = 0; i < r.count; ++i) {
                // Time comes from the table alone, so hours of rebuilds take no waiting. The same
                // moment is passed twice, as the clock for measuring intervals and as the local
                // time for the stamps.
                const Ms at = r.at + i * r.every;
                const RebuildReport report = reportOf(r.boards[i % r.boards.size()]);
                // A path goes with a changed file alone; it is what the verbose lines name in
                // brackets.
                const RebuildReason reason{r.why,
                                           r.why == Kind::fileChanged ? "/b/sfwhoson.dat" : ""};
                // One rebuild may give several lines or none. In the journal case the start gives
                // five: the watch, the rebuild, nodes 1 and 2 together, node 3 and the web status.
                // Node 3's message is cut to 200 characters: 18 for "Undefined Error - ", 10 of x,
                // 4 for the escaped line feed, 165 of x and the three dots.
                for (const LogLine& line :
                     log.rebuilt({report, reason, r.displayChanged, r.milliseconds},
                                 WatchLog::TimePoint(at), localTime(at))) {
                    lines.push_back(shown(line));
                }
            }
        }
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
}  // namespace nodalyx
