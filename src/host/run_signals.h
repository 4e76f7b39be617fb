// Signals a run meets: failed writes come back as error codes, and the signals that end a run
// do so without leaving its temporary files behind.
#pragma once

namespace nodalyx {

/// A broken pipe (SIGPIPE) and a file over the size limit (SIGXFSZ) no longer end the
/// process: the write fails with its error code instead (EFBIG is "disk full").
void ignoreWriteSignals();

/// Every signal that would end a single run by its default action and can be caught, save the
/// faults of its own code, ends it cleanly: its temporary files are removed, then the signal
/// is raised again with its default action, so that whoever started the run sees how it
/// ended. These are the termination signals (HUP, INT, QUIT, TERM, USR1, USR2), the timers
/// and the CPU-time limit (ALRM, VTALRM, PROF, XCPU), ABRT, the real-time signals, and on
/// Linux POLL, PWR and STKFLT. A signal the process was started with ignored, or that
/// something in it already handles, keeps its action.
void endRunCleanlyOnTerminationSignals();

}  // namespace nodalyx
