// The signals that ask a NODALYX process to end: the watcher stops at them; a single run
// removes its temporary files and ends by them, as by the other signals that end it.
#pragma once

#include <signal.h>

namespace nodalyx {

/// HUP, INT, QUIT, TERM, USR1 and USR2.
inline constexpr int terminationSignalList[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2};

/// The termination signals as a signal set.
sigset_t terminationSignals();

}  // namespace nodalyx
