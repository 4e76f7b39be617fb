// The watcher's loop: waits for changes to the board's files and rebuilds every node when
// one is finished, when one has been quiet for the settle time, and at every interval.
#pragma once

#include <functional>
#include <string_view>

#include "base/change_watcher.h"
#include "base/clock.h"
#include "base/file_identifier.h"
#include "base/file_system.h"
#include "watch/watch_log.h"
#include "watch/watch_options.h"

namespace nodalyx {

/// Where the watcher's lines go: its log (standard output) and its failures (standard error);
/// and whom to tell (when set) that the first rebuild is done, and that a reload begins:
/// `reloading` before the reload's rebuild, `ready` again once it is done.
struct WatchOutput {
    std::function<void(std::string_view line)> log;
    std::function<void(std::string_view line)> error;
    std::function<void()> ready;
    JournalStreams journal{};  ///< the streams that are systemd's journal
    std::function<void()> reloading{};
    /// With --log: told after every rebuild, before its lines, whether the log file is one of
    /// the board's files now, so that its lines go elsewhere (standard error) until it is not.
    std::function<void(bool hold)> holdLog = {};
};

/// Watches the board of `options` until `changes` reports a request to stop (exit status 0),
/// rebuilding every node at once when it reports a request to reload; 1 when the
/// configuration cannot be read at the start. `identifier` tells where the watcher's own
/// files lead, which every rebuild compares with the board's files.
int watchBoard(const WatchOptions& options, FileSystem& fs, FileIdentifier& identifier,
               ChangeWatcher& changes, Clock& clock, const WatchOutput& output);

}  // namespace nodalyx
