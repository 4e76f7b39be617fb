#include "host/run_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <utility>

#include "host/pending_temporaries_posix.h"
#include "host/termination_signals_posix.h"

namespace nodalyx {

namespace {

struct Slot {
    std::atomic<bool> used{false};
    std::atomic<bool> ready{false};
    int folder = -1;
    char name[32] = {};
};

std::array<Slot, 16> slots;

/// The signals besides the requests to end whose default action ends a run: the interval
/// timers and the CPU-time limit, which a process keeps across exec from whoever started it,
/// and abort().
constexpr int timerLimitAndAbortSignals[] = {SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT};

/// Every signal a run ends cleanly on: the termination signals, the ones above, on Linux the
/// pollable event, the power failure and the stack fault (which other systems ignore or lack),
/// and the real-time signals, whose default action ends the process wherever they exist.
/// The faults of the run's own code (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP) keep
/// their default action and the sanitizers and debuggers that watch for them: the stack or
/// the table the handler reads may be what broke. SIGPIPE and SIGXFSZ are ignored instead,
/// so that a write fails with an error code.
sigset_t runEndingSignals() {
    sigset_t set = terminationSignals();
    for (int signal : timerLimitAndAbortSignals)
        sigaddset(&set, signal);
#ifdef __linux__
    sigaddset(&set, SIGPOLL);
    sigaddset(&set, SIGPWR);
#ifdef SIGSTKFLT
    sigaddset(&set, SIGSTKFLT);
#endif
#endif
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
#endif
    return set;
}

extern "C" void endRun(int signal) {
    removePendingTemporaries();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    (void)::raise(signal);
}

}  // namespace

PendingTemporary::PendingTemporary(int folder, const char* name) {
    std::size_t length = ::strlen(name);
    if (length >= sizeof slots[0].name) return;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        bool expected = false;
        if (!slots[i].used.compare_exchange_strong(expected, true)) continue;
        slots[i].folder = folder;
        ::memcpy(slots[i].name, name, length + 1);
        slots[i].ready.store(true);
        slot_ = static_cast<int>(i);
        return;
    }
}

PendingTemporary::PendingTemporary(PendingTemporary&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

PendingTemporary& PendingTemporary::operator=(PendingTemporary&& other) noexcept {
    if (this != &other) {
        forget();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

PendingTemporary::~PendingTemporary() {
    forget();
}

void PendingTemporary::forget() {
    if (slot_ < 0) return;
    Slot& slot = slots[static_cast<std::size_t>(slot_)];
    slot.ready.store(false);
    slot.used.store(false);
    slot_ = -1;
}

void removePendingTemporaries() {
    for (Slot& slot : slots) {
        if (slot.ready.load()) ::unlinkat(slot.folder, slot.name, 0);
    }
}

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : terminationSignalList)
        sigaddset(&set, signal);
    return set;
}

TerminationSignalsHeld::TerminationSignalsHeld() {
    sigset_t set = runEndingSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void ignoreWriteSignals() {
    (void)::signal(SIGPIPE, SIG_IGN);
    (void)::signal(SIGXFSZ, SIG_IGN);
}

void endRunCleanlyOnTerminationSignals() {
    // A signal the run was started with ignored stays ignored, and one that something in the
    // process already handles (a profiler's SIGPROF) stays with it. The handler goes in and
    // the old action comes back where it was not the default, with the signals held
    // meanwhile, so that one arriving then meets the old action.
    TerminationSignalsHeld held;
    struct sigaction action {};
    action.sa_handler = endRun;
    action.sa_mask = runEndingSignals();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&action.sa_mask, signal) != 1) continue;
        struct sigaction previous {};
        if (::sigaction(signal, &action, &previous) != 0) continue;
        if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) {
            ::sigaction(signal, &previous, nullptr);
        }
    }
}

}  // namespace nodalyx
