// The signals that ask a NODALYX process to end: a single run removes its temporary files and
// ends by them, the watcher stops at them, all but SIGHUP, which asks it to reload.
#pragma once

#include <signal.h>

namespace nodalyx {

/// HUP, INT, QUIT, TERM, USR1 and USR2.
inline constexpr int terminationSignalList[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2};

/// The one of them that asks the watcher to read its set-up again instead (systemctl reload).
inline constexpr int reloadSignal = SIGHUP;

/// The termination signals as a signal set.
sigset_t terminationSignals();

}  // namespace nodalyx
