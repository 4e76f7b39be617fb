#include "watch/watch_loop.h"

#include <algorithm>
#include <optional>

#include "base/run_error.h"
#include "watch/display_digest.h"
#include "watch/rebuild.h"
#include "watch/watch_log.h"

namespace nodalyx {

namespace {

using TimePoint = Clock::TimePoint;

std::chrono::milliseconds millisecondsOf(double ms) {
    return std::chrono::milliseconds(static_cast<long long>(ms));
}

class BoardWatch {
public:
    BoardWatch(const WatchOptions& options, FileSystem& fs, FileIdentifier& identifier,
               ChangeWatcher& changes, Clock& clock, const WatchOutput& output)
        : options_(options),
          fs_(fs),
          ownFiles_(options, identifier),
          changes_(changes),
          clock_(clock),
          output_(output),
          settle_(millisecondsOf(options.settleMilliseconds)),
          interval_(millisecondsOf(options.intervalSeconds * 1000)),
          digest_(fs),
          log_({options.configPath, changes.method(), options.intervalSeconds, options.jsonPath,
                options.htmlPath, options.verbose, output.journal}) {}

    int run() {
        if (!rebuild({RebuildReason::Kind::start, ""}).configurationRead)
            return report_.stopped ? 0 : 1;
        if (output_.ready) output_.ready();
        for (;;) {
            TimePoint deadline = due_ ? std::min(*due_, nextFull_) : nextFull_;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_.now());
            ChangeWatcher::Event event =
                changes_.wait(std::max(left, std::chrono::milliseconds(0)));
            if (event == ChangeWatcher::Event::stop) return 0;
            if (event == ChangeWatcher::Event::reload) {
                reload();
                continue;
            }
            noteChange(event);
            TimePoint now = clock_.now();
            if (due_ && now >= *due_) {
                rebuild(dueReason_);
            } else if (now >= nextFull_) {
                rebuild({RebuildReason::Kind::interval, ""});
            }
        }
    }

private:
    /// A reload: the rebuild reads the configuration afresh, as every rebuild does, between
    /// the notices that the reload begins and that the watcher is ready again.
    void reload() {
        if (output_.reloading) output_.reloading();
        rebuild({RebuildReason::Kind::reload, ""});
        // A stopped rebuild ends the watcher at its next wait: it is not ready again.
        if (!report_.stopped && output_.ready) output_.ready();
    }

    /// A finished change is rebuilt at once (at most once per settle window); a change still
    /// being written waits until the file has been quiet for the settle time.
    void noteChange(ChangeWatcher::Event event) {
        TimePoint now = clock_.now();
        TimePoint earliest = lastRebuild_ + settle_;
        bool firstChange = !due_ || dueReason_.kind != RebuildReason::Kind::fileChanged;
        if (firstChange && event != ChangeWatcher::Event::timeout) {
            dueReason_ = {RebuildReason::Kind::fileChanged, changes_.changedFile()};
        }
        if (event == ChangeWatcher::Event::completed) {
            TimePoint at = std::max(now, earliest);
            due_ = due_ && dueFromCompleted_ ? std::min(*due_, at) : at;
            dueFromCompleted_ = true;
        } else if (event == ChangeWatcher::Event::inProgress && !dueFromCompleted_) {
            due_ = std::max(now + settle_, earliest);
        }
    }

    const RebuildReport& rebuild(const RebuildReason& reason) {
        TimePoint started = clock_.now();
        WebOutputs web{options_.jsonPath, options_.htmlPath, options_.refreshSeconds,
                       clock_.localTimeIso8601()};
        bool wantWeb = !web.jsonPath.empty() || !web.htmlPath.empty();
        bool removeLeftovers = reason.kind == RebuildReason::Kind::start ||
                               reason.kind == RebuildReason::Kind::reload ||
                               reason.kind == RebuildReason::Kind::interval;
        if (removeLeftovers) removeStaleTemporaries();
        report_ = rebuildAllNodes(
            digest_, options_.configPath, wantWeb ? &web : nullptr,
            [this] { return changes_.stopRequested(); }, removeLeftovers, &ownFiles_);
        // A stopped rebuild is not told of: the next wait gives the stop.
        if (report_.stopped) return report_;
        bool changed = digest_.takeChanged();
        lastRebuild_ = clock_.now();
        double ms = std::chrono::duration<double, std::milli>(lastRebuild_ - started).count();
        // Watch before telling anyone the rebuild is done, so that no change made after the
        // log line can go unseen; a change made while the watches were being set up calls
        // for one more rebuild right away.
        bool newWatches = report_.watchedFiles != watchedFiles_;
        if (newWatches) {
            watchedFiles_ = report_.watchedFiles;
            changes_.watch(hostFiles(watchedFiles_));
        }
        if (output_.holdLog) output_.holdLog(!report_.logRefusal.empty());
        for (const LogLine& line :
             log_.rebuilt({report_, reason, changed, ms}, lastRebuild_, clock_.localTimeText())) {
            (line.kind == LineKind::failure ? output_.error : output_.log)(line.text);
        }
        due_.reset();
        dueFromCompleted_ = false;
        if (newWatches) {
            due_ = lastRebuild_;
            dueReason_ = {RebuildReason::Kind::newWatches, ""};
        }
        nextFull_ = lastRebuild_ + interval_;
        return report_;
    }

    /// Leftovers of killed runs beside the web outputs; the rebuild tidies the display folder.
    void removeStaleTemporaries() {
        std::vector<std::string> web;
        for (const std::string& path : {options_.jsonPath, options_.htmlPath}) {
            if (!path.empty()) web.push_back(path);
        }
        fs_.removeStaleTemporaries({}, web);
    }

    std::vector<std::string> hostFiles(const std::vector<std::string>& dosPaths) {
        std::vector<std::string> hosts;
        for (const std::string& path : dosPaths) {
            try {
                hosts.push_back(fs_.hostPathOf(path));
            } catch (const RunError&) {
                // An unmapped drive: each run reports it; the interval rebuild keeps trying.
            }
        }
        return hosts;
    }

    const WatchOptions& options_;
    FileSystem& fs_;
    OwnFiles ownFiles_;
    ChangeWatcher& changes_;
    Clock& clock_;
    const WatchOutput& output_;
    std::chrono::milliseconds settle_;
    std::chrono::milliseconds interval_;
    RebuildReport report_;
    std::vector<std::string> watchedFiles_;
    TimePoint lastRebuild_{};
    TimePoint nextFull_{};
    std::optional<TimePoint> due_;
    RebuildReason dueReason_;  ///< why the rebuild at due_ is to run
    bool dueFromCompleted_ = false;
    DisplayDigest digest_;
    WatchLog log_;
};

}  // namespace

int watchBoard(const WatchOptions& options, FileSystem& fs, FileIdentifier& identifier,
               ChangeWatcher& changes, Clock& clock, const WatchOutput& output) {
    return BoardWatch(options, fs, identifier, changes, clock, output).run();
}

}  // namespace nodalyx
