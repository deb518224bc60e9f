/*
 * Swaps the dispositions of five signals for the length of the run and puts the earlier ones back
 * afterwards. SIGTERM and SIGHUP, unless ignored from the start, are merely noted for the run to
 * poll through termination_signal; the other three are ignored. Ending by a signal is a separate
 * step, die_by_signal.
 */
#include "platform/desktop/signals.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

namespace korvel::platform {
namespace {

struct Replaced {
    int signal_number;
    struct sigaction previous;
};

struct SignalRecord {
    bool saved = false;
    std::array<Replaced, 5> replaced{{{SIGINT, {}}, {SIGQUIT, {}}, {SIGPIPE, {}}, {SIGTERM, {}}, {SIGHUP, {}}}};
};

SignalRecord signals;
volatile std::sig_atomic_t arrived_termination = 0;

// The first signal wins: a SIGHUP after a SIGTERM leaves SIGTERM recorded.
void on_termination(int signal_number) {
    if (arrived_termination == 0) {
        arrived_termination = signal_number;
    }
}

}  // namespace

void quiet_signals() {
    for (Replaced& entry : signals.replaced) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        const bool terminates = entry.signal_number == SIGTERM || entry.signal_number == SIGHUP;
        // No SA_RESTART: a sleep or wait in progress returns, and the run
        // sees the signal at once.
        action.sa_handler = terminates ? on_termination : SIG_IGN;
        // Saved before the skip below, so that restore_signals has a disposition to put back for
        // each entry.
        sigaction(entry.signal_number, nullptr, &entry.previous);
        if (terminates && entry.previous.sa_handler == SIG_IGN) {
            continue;  // started with the signal ignored (nohup): keep it so
        }
        sigaction(entry.signal_number, &action, nullptr);
    }
    signals.saved = true;
}

void restore_signals() {
    if (!signals.saved) {
        return;
    }
    for (const Replaced& entry : signals.replaced) {
        sigaction(entry.signal_number, &entry.previous, nullptr);
    }
    signals.saved = false;
}

int termination_signal() { return static_cast<int>(arrived_termination); }

void die_by_signal(int signal_number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    // The default action and an unblocked signal are both needed for kill to end the process, so
    // that the parent sees a death by that signal.
    sigaction(signal_number, &fallback, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal_number);
    // Reached only if the signal did not end the process; SIGTERM, 15, then gives 143.
    std::_Exit(128 + signal_number);
}

}  // namespace korvel::platform
