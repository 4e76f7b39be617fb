// The source of change notices the watcher waits on: host files that may have changed, and the
// requests of whoever runs the watcher: to stop, or to read its set-up again.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace nodalyx {

/// Tells when one of a set of host files may have changed, watching their directories so that
/// a file replaced by rename or created later is seen too; when the process is asked to stop
/// (SIGINT, SIGTERM); and when it is asked to reload (SIGHUP).
class ChangeWatcher {
public:
    enum class Event {
        timeout,     ///< nothing happened within the time given
        completed,   ///< a watched file was closed after writing, renamed into place or removed
        inProgress,  ///< a watched file is being written (it may be half-written yet)
        stop,        ///< SIGINT, SIGTERM or another stop signal arrived
        reload,      ///< SIGHUP arrived: read the configuration again, rebuild every node and
                     ///< reopen the log (never on Windows, which has no such signal)
    };

    virtual ~ChangeWatcher() = default;
    /// Watches these host files (names matched without regard to case), instead of any before.
    virtual void watch(const std::vector<std::string>& hostFiles) = 0;
    /// Waits up to `timeout` for the next event.
    virtual Event wait(std::chrono::milliseconds timeout) = 0;
    /// The watched host file (as given to watch()) the last change event was about, the first
    /// of them when several changed at once; empty when it cannot tell.
    virtual std::string changedFile() const { return {}; }
    /// How changes are found, for the log: "inotify", "polling every 2 s".
    virtual std::string method() const { return {}; }
    /// Whether a stop has arrived that wait() has not yet reported, asked between the files of
    /// a rebuild so that a long one ends soon after. A watcher that cannot tell says no, and
    /// its rebuilds then run to their end before the stop is seen. A reload does not count: it
    /// waits for the rebuild in progress.
    virtual bool stopRequested() { return false; }
};

}  // namespace nodalyx
