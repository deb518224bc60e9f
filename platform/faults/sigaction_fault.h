// The divide fault through POSIX signals, for the twins that have them: the
// Linux program, the headless one and the page (whose C library keeps the
// handler, though WebAssembly traps instead of raising the signal), and the
// Windows builds through the sigaction their compatibility header makes of
// signal(). Each twin keeps its own record and defines catch_divide_fault
// and release_divide_fault with these.
#pragma once

#include <csignal>

#include "platform/platform.h"

namespace korvel::platform {

// Whether the handler is in place, and what it replaced.
struct SigactionFault {
    bool caught = false;
    struct sigaction replaced {};
};

inline void catch_by_sigaction(SigactionFault& fault, SignalHandler handler) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A fault inside the handler reaches it again, which then ends the run.
    action.sa_flags = SA_NODEFER;
    if (sigaction(SIGFPE, &action, &fault.replaced) == 0) {
        fault.caught = true;
    }
}

inline void release_by_sigaction(SigactionFault& fault) {
    if (fault.caught) {
        sigaction(SIGFPE, &fault.replaced, nullptr);
        fault.caught = false;
    }
}

}  // namespace korvel::platform
