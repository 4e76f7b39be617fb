// The watcher's log: which lines a rebuild earns, on which stream, and how each is formed for
// it (its syslog level on systemd's journal, the local time elsewhere). A start line, a line
// for every rebuild worth telling, each failure once with an hourly reminder while it lasts,
// and a line when it clears. Fed with rebuild reports and times, so it runs without a clock.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "watch/rebuild.h"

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
    bool verbose = false;    ///< log every rebuild, also an interval one that changed nothing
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
    /// ("YYYY-MM-DD HH:MM:SS +HHMM"). The first rebuild also earns the start line; when it
    /// could not read the configuration, the one line is that failure, for a watcher that ends.
    /// A reload tells again every failure that lasts, for a log that may have begun anew.
    std::vector<LogLine> rebuilt(const RebuildOutcome& outcome, TimePoint now,
                                 std::string_view localTime);

    /// Diagnostics longer than this are cut, with a mark, so a huge text makes no huge line.
    static constexpr std::size_t longestText = 200;
    /// How often a failure that stays the same is told again.
    static constexpr std::chrono::hours reminderEvery{1};

private:
    /// What fails: the configuration (key 0), a node (its number) or the web status.
    using Subject = int;
    struct Failing {
        std::string text;
        std::string sinceText;  ///< the local time it began, "YYYY-MM-DD HH:MM:SS +HHMM"
        TimePoint lastTold;
    };

    /// The failure lines of a rebuild; `changed` tells whether a failure began or cleared.
    std::vector<LogLine> failureLines(const RebuildReport& report, TimePoint now,
                                      std::string_view localTime, bool retell, bool& changed);
    std::string startLine(const RebuildReport& report) const;
    std::string rebuildLine(const RebuildOutcome& outcome) const;
    LogLine formed(LineKind kind, std::string_view localTime, const std::string& text) const;

    WatchSetup setup_;
    bool started_ = false;
    std::map<Subject, Failing> failing_;
};

}  // namespace nodalyx
