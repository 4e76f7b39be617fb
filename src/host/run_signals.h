// Signals a run meets: failed writes come back as error codes, and the termination signals
// end a run without leaving its temporary files behind.
#pragma once

namespace nodalyx {

/// A broken pipe (SIGPIPE) and a file over the size limit (SIGXFSZ) no longer end the
/// process: the write fails with its error code instead (EFBIG is "disk full").
void ignoreWriteSignals();

/// HUP, INT, QUIT, TERM, USR1 and USR2 end a single run cleanly: its temporary files are
/// removed, then the signal is raised again with its default action, so that whoever started
/// the run sees how it ended. Signals the process was started with ignored stay ignored.
void endRunCleanlyOnTerminationSignals();

}  // namespace nodalyx
