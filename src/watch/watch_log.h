// The watcher's log: which lines a rebuild earns, on which stream, and how each is formed for
// it (its syslog level on systemd's journal, the local time elsewhere). A start line with the
// first rebuild's, a line for a reload's rebuild, and one line an hour counting the rest
// (every one with --verbose); each failure told as its history says (failure_history.h):
// at once the first time, its end at once, and while it comes and goes or lasts, one line an
// hour with its count. Fed with rebuild reports and times, so it runs without a clock.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "watch/failure_history.h"
#include "watch/rebuild.h"
#include "watch/rebuild_tally.h"

namespace nodalyx {

/// Why a rebuild ran.
struct RebuildReason {
    enum class Kind {
        start,        ///< the watcher's first rebuild
        fileChanged,  ///< a watched file changed (`file` names it)
        interval,     ///< the full rebuild every --interval seconds
        newWatches,   ///< once more after new files were watched, for changes made meanwhile
        reload,       ///< the sysop asked for the set-up to be read again (SIGHUP)
    };
    Kind kind = Kind::start;
    std::string file;  ///< the host file that changed, for fileChanged
};

/// The kinds of line in the log, each valued at its syslog level: the journal files a line
/// under the level written before it as "<N>" (journalctl -p selects by it).
enum class LineKind {
    failure = 3,   ///< err: something failed (standard error)
    fallback = 4,  ///< warning: change notices are not available, polling instead
    report = 6,    ///< info: everything else: the start line, rebuilds, failures cleared
};

/// Which of the log's streams is systemd's journal, which stamps every line itself and reads
/// its level from the line: standard output (the log) and standard error (the failures).
struct JournalStreams {
    bool log = false;
    bool error = false;

    /// Whether a line of this kind goes to the journal.
    bool takes(LineKind kind) const { return kind == LineKind::failure ? error : log; }
};

/// A line as its stream is given it: led by its level on the journal, else by the local time
/// ("YYYY-MM-DD HH:MM:SS +HHMM") when one is given.
std::string formLine(LineKind kind, std::string_view text, const JournalStreams& journal,
                     std::string_view localTime);

/// One line of the log, formed for its stream, without its line end.
struct LogLine {
    LineKind kind = LineKind::report;  ///< failures go to standard error, the rest to output
    std::string text;
};

/// What the start line says about the watcher.
struct WatchSetup {
    std::string configPath;
    std::string method;  ///< how changes are found ("inotify", "polling every 1000 ms")
    double intervalSeconds = 60;
    std::string jsonPath;
    std::string htmlPath;
    bool verbose = false;    ///< log every rebuild, instead of one line an hour
    JournalStreams journal;  ///< the streams that are the journal, whose lines get no stamp
};

/// What one rebuild did, as the log is told it.
struct RebuildOutcome {
    const RebuildReport& report;
    RebuildReason reason;
    bool displayFilesChanged = true;  ///< some display file got other bytes than before
    double milliseconds = 0;          ///< how long the rebuild took
};

class WatchLog {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit WatchLog(WatchSetup setup);

    /// The lines a rebuild earns, at steady time `now` and local time `localTime`
    /// ("YYYY-MM-DD HH:MM:SS +HHMM"). The first rebuild earns the start line and its own;
    /// when it could not read the configuration, the one line is that failure, for a watcher
    /// that ends. A reload earns its own line and tells again every failure that lasts, for a
    /// log that may have begun anew. Any other rebuild is counted, and the rebuild that ends
    /// an hour of them earns the hour's line; with --verbose each earns its own instead.
    std::vector<LogLine> rebuilt(const RebuildOutcome& outcome, TimePoint now,
                                 std::string_view localTime);

    /// Diagnostics longer than this are cut, with a mark, so a huge text makes no huge line.
    static constexpr std::size_t longestText = 200;

private:
    /// The failure lines of a rebuild, as the history of each subject has them.
    std::vector<LogLine> failureLines(const RebuildReport& report, TimePoint now,
                                      std::string_view localTime, bool reload);
    std::string startLine(const RebuildReport& report) const;
    std::string rebuildLine(const RebuildOutcome& outcome) const;
    LogLine formed(LineKind kind, std::string_view localTime, const std::string& text) const;

    WatchSetup setup_;
    bool started_ = false;
    FailureHistory history_;
    RebuildTally tally_;
};

}  // namespace nodalyx
