#include "platform/linux/signals.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "platform/linux/chosen_display.h"
#include "platform/linux/terminal/terminal.h"
#include "platform/linux/terminal/terminal_display.h"

namespace korvel::platform {
namespace {

struct Replaced {
    int signal_number;
    struct sigaction previous;
};

struct SignalRecord {
    bool saved = false;
    std::array<Replaced, 8> replaced{{{SIGINT, {}},
                                      {SIGQUIT, {}},
                                      {SIGPIPE, {}},
                                      {SIGTERM, {}},
                                      {SIGHUP, {}},
                                      {SIGTSTP, {}},
                                      {SIGCONT, {}},
                                      {SIGWINCH, {}}}};
};

SignalRecord signals;
volatile std::sig_atomic_t arrived_termination = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

void on_termination(int signal_number) {
    if (arrived_termination == 0) {
        arrived_termination = signal_number;
    }
}

// A stop asked for from outside (the terminal's own Ctrl-Z is only a key
// while the show runs): the terminal is put back for the shell, the process
// stops, and once continued the terminal is quiet again.
void on_stop(int signal_number) {
    if (chosen_display() == ChosenDisplay::terminal) {
        suspend_terminal_display();
    }
    relax_terminal();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(signal_number, &stop, &ours);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::kill(::getpid(), signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);  // stops here until SIGCONT
    sigaction(signal_number, &ours, nullptr);
    requiet_terminal();
    continued = 1;
}

void on_continue(int /*signal_number*/) {
    requiet_terminal();
    continued = 1;
}

void on_resize(int /*signal_number*/) { resized = 1; }

void (*handler_for(int signal_number))(int) {
    switch (signal_number) {
    case SIGTERM:
    case SIGHUP: return on_termination;
    case SIGTSTP: return on_stop;
    case SIGCONT: return on_continue;
    case SIGWINCH: return on_resize;
    default: return SIG_IGN;
    }
}

}  // namespace

void quiet_signals() {
    for (Replaced& entry : signals.replaced) {
        sigaction(entry.signal_number, nullptr, &entry.previous);
        const bool ignorable =
            entry.signal_number == SIGINT || entry.signal_number == SIGQUIT || entry.signal_number == SIGPIPE;
        if (!ignorable && entry.previous.sa_handler == SIG_IGN) {
            continue;  // started with the signal ignored (nohup, no job control): keep it so
        }
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a sleep or wait in progress returns, and the run
        // sees the signal at once.
        action.sa_handler = handler_for(entry.signal_number);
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

bool take_continued() {
    const bool was = continued != 0;
    continued = 0;
    return was;
}

bool take_resized() {
    const bool was = resized != 0;
    resized = 0;
    return was;
}

void die_by_signal(int signal_number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal_number);
    std::_Exit(128 + signal_number);
}

}  // namespace korvel::platform
