// Change watching on the host: the system's own change notices, or polling, behind the
// watcher's ChangeWatcher.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "base/change_watcher.h"

namespace nodalyx {

/// Blocks the signals that ask the watcher to stop (INT, QUIT, TERM, USR1, USR2) or to reload
/// (HUP), so that one arriving before the change source exists waits for it instead of killing
/// the process. Called first thing in main.
void holdStopSignals();

/// Where a change source says, once, that it cannot use the system's notices for some files
/// and polls them instead.
using WatchNotice = std::function<void(std::string_view line)>;

/// Asked before each call to the system's notice service ("inotify_init1",
/// "inotify_add_watch"; "ReadDirectoryChangesW" on Windows) with the call's name; a non-zero
/// errno makes that call fail. Tests make watching impossible this way.
using WatchFaults = std::function<int(std::string_view call)>;

/// The system's own change notices where it has them (inotify on Linux, ReadDirectoryChangesW
/// on Windows), else polling. A watched directory that is removed, renamed away or not there
/// yet is watched again when it appears; files whose directories cannot be watched are polled
/// every second. On Linux, so are those in directories on a remote or user-space file system
/// (NFS, SMB, FUSE, 9p...), whose changes made elsewhere give no notice; each such directory is
/// told of once.
std::unique_ptr<ChangeWatcher> makeNotifyingWatcher(WatchNotice notice = {},
                                                    WatchFaults faults = {});

/// Compares the files' modification time, size and identity every `interval`, and their
/// content where that cannot tell: for a file modified within 2 seconds of a look, and on
/// Linux at every look for the small files of a directory on a remote or user-space file
/// system, told of once (host/file_look.h has the rules).
std::unique_ptr<ChangeWatcher> makePollingWatcher(std::chrono::milliseconds interval,
                                                  WatchNotice notice = {});

}  // namespace nodalyx
