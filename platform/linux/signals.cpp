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

// The named signals, then room for the real-time ones (whose numbers are
// known only at run time), which end a process by default too.
constexpr std::size_t named_signals = 23;
constexpr std::size_t most_realtime_signals = 32;

struct SignalRecord {
    bool saved = false;
    std::array<Replaced, named_signals + most_realtime_signals> replaced{
        {{SIGINT, {}},  {SIGQUIT, {}},   {SIGPIPE, {}},   {SIGTERM, {}}, {SIGHUP, {}},  {SIGUSR1, {}},
         {SIGUSR2, {}}, {SIGALRM, {}},   {SIGVTALRM, {}}, {SIGPROF, {}}, {SIGXCPU, {}}, {SIGXFSZ, {}},
         {SIGPOLL, {}}, {SIGSTKFLT, {}}, {SIGSEGV, {}},   {SIGBUS, {}},  {SIGILL, {}},  {SIGABRT, {}},
         {SIGSYS, {}},  {SIGTRAP, {}},   {SIGTSTP, {}},   {SIGCONT, {}}, {SIGWINCH, {}}}};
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

// A fault (or the abort that follows an allocation that failed): nothing of
// the run can be trusted to go on, so the screen and the terminal's
// settings are put back here and the process ends by the signal, as it
// would have (a core dump where those are kept).
void on_fault(int signal_number) {
    if (chosen_display() == ChosenDisplay::terminal) {
        leave_terminal_screen_at_once();
    }
    restore_terminal();
    die_by_signal(signal_number);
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
    if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) {
        return on_termination;
    }
    switch (signal_number) {
    case SIGTERM:
    case SIGHUP:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM:
    case SIGVTALRM:
    case SIGPROF:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGPOLL:
    case SIGSTKFLT: return on_termination;
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGABRT:
    case SIGSYS:
    case SIGTRAP: return on_fault;
    case SIGTSTP: return on_stop;
    case SIGCONT: return on_continue;
    case SIGWINCH: return on_resize;
    default: return SIG_IGN;
    }
}

}  // namespace

void quiet_signals() {
    // A stack of its own for the fault handler, which then runs even when
    // the fault is the stack running out.
    static std::array<char, std::size_t{64} * 1024> fault_stack{};
    stack_t alternate{};
    alternate.ss_sp = fault_stack.data();
    alternate.ss_size = fault_stack.size();
    sigaltstack(&alternate, nullptr);
    std::size_t slot = named_signals;
    for (int realtime = SIGRTMIN; realtime <= SIGRTMAX && slot < signals.replaced.size(); ++realtime) {
        signals.replaced[slot++].signal_number = realtime;
    }
    for (Replaced& entry : signals.replaced) {
        if (entry.signal_number == 0) {
            continue;
        }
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
        action.sa_flags = action.sa_handler == on_fault ? static_cast<int>(SA_ONSTACK | SA_RESETHAND) : 0;
        sigaction(entry.signal_number, &action, nullptr);
    }
    signals.saved = true;
}

void restore_signals() {
    if (!signals.saved) {
        return;
    }
    for (const Replaced& entry : signals.replaced) {
        if (entry.signal_number != 0) {
            sigaction(entry.signal_number, &entry.previous, nullptr);
        }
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
