#include "host/run_signals.h"

namespace nodalyx {

// Windows has neither signal: a failed write already returns its error, and console
// control events are the watcher's own matter.
void ignoreWriteSignals() {}

void endRunCleanlyOnTerminationSignals() {}

}  // namespace nodalyx
