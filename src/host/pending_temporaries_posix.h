// The temporary files this process has written and not yet put in place or removed, so that a
// signal ending the run can remove them, and those signals held off while files are put in
// place.
#pragma once

#include <signal.h>

namespace nodalyx {

/// A temporary file named in the table for as long as this object lives. The folder's
/// descriptor must stay open as long. When the table is full the file is simply not named.
class PendingTemporary {
public:
    PendingTemporary() = default;
    PendingTemporary(int folder, const char* name);
    PendingTemporary(PendingTemporary&& other) noexcept;
    PendingTemporary& operator=(PendingTemporary&& other) noexcept;
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;
    ~PendingTemporary();

private:
    void forget();
    int slot_ = -1;
};

/// Removes every named temporary file; safe inside a signal handler.
void removePendingTemporaries();

/// The signals a run ends cleanly on (the termination signals and the others of run_signals.h)
/// held off (blocked) for as long as this object lives; a signal that came meanwhile is
/// delivered when the previous mask is restored.
class TerminationSignalsHeld {
public:
    TerminationSignalsHeld();
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace nodalyx
