// Change watching on the host: the system's own change notices, or polling, behind the
// watcher's ChangeWatcher.
#pragma once

#include <chrono>
#include <memory>

#include "base/change_watcher.h"

namespace nodalyx {

/// The system's own change notices where it has them (inotify on Linux), else polling.
std::unique_ptr<ChangeWatcher> makeNotifyingWatcher();

/// Compares the files' modification time, size and identity every `interval`.
std::unique_ptr<ChangeWatcher> makePollingWatcher(std::chrono::milliseconds interval);

}  // namespace nodalyx
