#include "watch/watch_loop.h"

#include <algorithm>
#include <optional>

#include "base/run_error.h"
#include "watch/rebuild.h"

namespace nodalyx {

namespace {

using TimePoint = Clock::TimePoint;

std::chrono::milliseconds millisecondsOf(double ms) {
    return std::chrono::milliseconds(static_cast<long long>(ms));
}

class BoardWatch {
public:
    BoardWatch(const WatchOptions& options, FileSystem& fs, ChangeWatcher& changes, Clock& clock,
               const WatchOutput& output)
        : options_(options),
          fs_(fs),
          changes_(changes),
          clock_(clock),
          output_(output),
          settle_(millisecondsOf(options.settleMilliseconds)),
          interval_(millisecondsOf(options.intervalSeconds * 1000)) {}

    int run() {
        if (!rebuild().configurationRead) {
            output_.error(report_.configurationError);
            return 1;
        }
        if (output_.ready) output_.ready();
        for (;;) {
            TimePoint deadline = due_ ? std::min(*due_, nextFull_) : nextFull_;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_.now());
            ChangeWatcher::Event event =
                changes_.wait(std::max(left, std::chrono::milliseconds(0)));
            if (event == ChangeWatcher::Event::stop) return 0;
            noteChange(event);
            TimePoint now = clock_.now();
            if (now >= nextFull_ || (due_ && now >= *due_)) rebuild();
        }
    }

private:
    /// A finished change is rebuilt at once (at most once per settle window); a change still
    /// being written waits until the file has been quiet for the settle time.
    void noteChange(ChangeWatcher::Event event) {
        TimePoint now = clock_.now();
        TimePoint earliest = lastRebuild_ + settle_;
        if (event == ChangeWatcher::Event::completed) {
            TimePoint at = std::max(now, earliest);
            due_ = due_ && dueFromCompleted_ ? std::min(*due_, at) : at;
            dueFromCompleted_ = true;
        } else if (event == ChangeWatcher::Event::inProgress && !dueFromCompleted_) {
            due_ = std::max(now + settle_, earliest);
        }
    }

    const RebuildReport& rebuild() {
        TimePoint started = clock_.now();
        WebOutputs web{options_.jsonPath, options_.htmlPath, options_.refreshSeconds,
                       clock_.localTimeIso8601()};
        bool wantWeb = !web.jsonPath.empty() || !web.htmlPath.empty();
        report_ = rebuildAllNodes(fs_, options_.configPath, wantWeb ? &web : nullptr);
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
        output_.log(rebuildLogLine(report_, clock_.localTimeText(), ms));
        due_.reset();
        dueFromCompleted_ = false;
        if (newWatches) due_ = lastRebuild_;
        nextFull_ = lastRebuild_ + interval_;
        return report_;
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
    bool dueFromCompleted_ = false;
};

}  // namespace

int watchBoard(const WatchOptions& options, FileSystem& fs, ChangeWatcher& changes, Clock& clock,
               const WatchOutput& output) {
    return BoardWatch(options, fs, changes, clock, output).run();
}

}  // namespace nodalyx
