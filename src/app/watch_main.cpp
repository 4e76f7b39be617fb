// nodalyx-watch: keeps every node's display files fresh, rebuilding them in this process the
// moment the BBS changes a file they are made from, and in any case every --interval seconds.

#include <chrono>
#include <optional>

#include "platform/change_watcher.h"
#include "platform/host_process.h"
#include "platform/posix_file_system.h"
#include "platform/run_error.h"
#include "watch/rebuild.h"
#include "watch/watch_options.h"

namespace {

using namespace nodalyx;
using Clock = std::chrono::steady_clock;

std::chrono::milliseconds millisecondsOf(double ms) {
    return std::chrono::milliseconds(static_cast<long long>(ms));
}

class Watch {
public:
    explicit Watch(const WatchOptions& options)
        : options_(options),
          fs_(DriveMap::fromEnvironment(environmentVariables("NODALYX_"))),
          watcher_(options.polling ? makePollingWatcher(millisecondsOf(options.pollSeconds * 1000))
                                   : makeNotifyingWatcher()),
          settle_(millisecondsOf(options.settleMilliseconds)),
          interval_(millisecondsOf(options.intervalSeconds * 1000)) {}

    int run() {
        if (!rebuild().configurationRead) {
            writeStandardError(report_.configurationError + "\n");
            return 1;
        }
        for (;;) {
            Clock::time_point deadline = due_ ? std::min(*due_, nextFull_) : nextFull_;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            ChangeWatcher::Event event =
                watcher_->wait(std::max(left, std::chrono::milliseconds(0)));
            if (event == ChangeWatcher::Event::stop) return 0;
            noteChange(event);
            Clock::time_point now = Clock::now();
            if (now >= nextFull_ || (due_ && now >= *due_)) rebuild();
        }
    }

private:
    /// A finished change is rebuilt at once (at most once per settle window); a change still
    /// being written waits until the file has been quiet for the settle time.
    void noteChange(ChangeWatcher::Event event) {
        Clock::time_point now = Clock::now();
        Clock::time_point earliest = lastRebuild_ + settle_;
        if (event == ChangeWatcher::Event::completed) {
            Clock::time_point at = std::max(now, earliest);
            due_ = due_ && dueFromCompleted_ ? std::min(*due_, at) : at;
            dueFromCompleted_ = true;
        } else if (event == ChangeWatcher::Event::inProgress && !dueFromCompleted_) {
            due_ = std::max(now + settle_, earliest);
        }
    }

    const RebuildReport& rebuild() {
        auto started = Clock::now();
        WebOutputs web{options_.jsonPath, options_.htmlPath, options_.refreshSeconds,
                       localTimeIso8601()};
        bool wantWeb = !web.jsonPath.empty() || !web.htmlPath.empty();
        report_ = rebuildAllNodes(fs_, options_.configPath, wantWeb ? &web : nullptr);
        lastRebuild_ = Clock::now();
        double ms = std::chrono::duration<double, std::milli>(lastRebuild_ - started).count();
        // Watch before telling anyone the rebuild is done, so that no change made after the
        // log line can go unseen; a change made while the watches were being set up calls
        // for one more rebuild right away.
        bool newWatches = report_.watchedFiles != watchedFiles_;
        if (newWatches) {
            watchedFiles_ = report_.watchedFiles;
            watcher_->watch(hostFiles(watchedFiles_));
        }
        writeStandardOutput(rebuildLogLine(report_, localTimeText(), ms) + "\n");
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
                hosts.push_back(fs_.hostPathOf(path, "watching"));
            } catch (const RunError&) {
                // An unmapped drive: each run reports it; the interval rebuild keeps trying.
            }
        }
        return hosts;
    }

    WatchOptions options_;
    PosixFileSystem fs_;
    std::unique_ptr<ChangeWatcher> watcher_;
    std::chrono::milliseconds settle_;
    std::chrono::milliseconds interval_;
    RebuildReport report_;
    std::vector<std::string> watchedFiles_;
    Clock::time_point lastRebuild_{};
    Clock::time_point nextFull_{};
    std::optional<Clock::time_point> due_;
    bool dueFromCompleted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedWatchOptions parsed = parseWatchOptions(arguments);
    if (!parsed.options) {
        writeStandardError("nodalyx-watch: " + parsed.error + "\n" + watchUsage + "\n");
        return 2;
    }
    return Watch(*parsed.options).run();
}
