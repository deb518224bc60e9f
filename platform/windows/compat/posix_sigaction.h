// The little of POSIX sigaction the divide-fault handlers
// (platform/faults/sigaction_fault.h) need, over the C library's signal():
// Windows has signal() alone, and puts the default back before it calls a
// handler. The handler is put back in place each time it is entered, so
// that a fault inside it reaches it again, as SA_NODEFER has it.
#pragma once
// A stand-in for a system header, and warned about as one.
#pragma GCC system_header

#include <csignal>

#ifndef SA_NODEFER
#define SA_NODEFER 0x40000000
using sigset_t = int;

struct sigaction {
    void (*sa_handler)(int);
    sigset_t sa_mask;
    int sa_flags;
};

inline int sigemptyset(sigset_t* set) {
    *set = 0;
    return 0;
}

namespace korvel_compat {
inline void (*caught_handler)(int) = nullptr;
inline void enter_again(int signal_number) {
    std::signal(SIGFPE, enter_again);
    caught_handler(signal_number);
}
}  // namespace korvel_compat

// SIGFPE alone: the only signal the programs catch this way.
inline int sigaction(int signal_number, const struct sigaction* action, struct sigaction* replaced) {
    if (signal_number != SIGFPE) {
        return -1;
    }
    void (*installed)(int) = std::signal(SIGFPE, SIG_DFL);
    if (installed == SIG_ERR) {
        return -1;
    }
    void (*previous)(int) = installed == korvel_compat::enter_again ? korvel_compat::caught_handler : installed;
    if (action != nullptr) {
        korvel_compat::caught_handler = action->sa_handler;
        const bool plain = action->sa_handler == SIG_DFL || action->sa_handler == SIG_IGN;
        installed = plain ? action->sa_handler : korvel_compat::enter_again;
    }
    std::signal(SIGFPE, installed);
    if (replaced != nullptr) {
        *replaced = {previous, 0, 0};
    }
    return 0;
}
#endif
