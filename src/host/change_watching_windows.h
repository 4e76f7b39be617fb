// The Windows change source's stop: what the console's Ctrl-C, Ctrl-Break and close do, also
// asked for by the service when the service manager sends stop or shutdown.
#pragma once

namespace nodalyx {

/// Asks the watcher to stop after any rebuild in progress, as Ctrl-C does.
void requestWatcherStop();

/// Under the service manager the session's log-off and shut-down events are not the
/// watcher's to answer: the service manager sends its own stop and shutdown.
void leaveSessionEventsToService();

}  // namespace nodalyx
