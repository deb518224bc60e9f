// The divide fault on Windows: the C library's signal(SIGFPE), which the
// runtime raises for an integer division by zero. Windows puts the default
// back before it calls the handler, so the handler is put in place again
// first: a second fault inside it reaches it too, and it ends the run.
#include <csignal>

#include "platform/platform.h"

namespace korvel::platform {
namespace {

SignalHandler caught = nullptr;
SignalHandler replaced = SIG_DFL;
bool catching = false;

void enter(int signal_number) {
    std::signal(SIGFPE, enter);
    caught(signal_number);
}

}  // namespace

void catch_divide_fault(SignalHandler handler) {
    caught = handler;
    const SignalHandler before = std::signal(SIGFPE, enter);
    if (before != SIG_ERR) {
        replaced = before;
        catching = true;
    }
}

void release_divide_fault() {
    if (catching) {
        std::signal(SIGFPE, replaced);
        catching = false;
    }
}

}  // namespace korvel::platform
