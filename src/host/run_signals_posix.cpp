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
    sigset_t set = terminationSignals();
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
    // A signal the run was started with ignored stays ignored. The handler goes in and the
    // old action comes back where it was ignoring, with the signals held meanwhile, so that
    // one arriving then is still ignored.
    TerminationSignalsHeld held;
    struct sigaction action {};
    action.sa_handler = endRun;
    action.sa_mask = terminationSignals();
    for (int signal : terminationSignalList) {
        struct sigaction previous {};
        if (::sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            ::sigaction(signal, &previous, nullptr);
        }
    }
}

}  // namespace nodalyx
