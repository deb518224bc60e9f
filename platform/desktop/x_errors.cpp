#include "platform/desktop/x_errors.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include "platform/desktop/terminal.h"

namespace korvel::platform {
namespace {

DisplayWatch the_watch;

// Called by Xlib when the connection to the server breaks. It must not
// return (Xlib would exit), and it makes no further X or SDL call.
int on_connection_lost(Display* /*display*/) {
    the_watch.lost = 1;
    if (the_watch.inside != 0) {
        the_watch.inside = 0;
        std::longjmp(the_watch.way_back, 1);
    }
    // Outside any watched call: put the terminal back and end as a failed
    // run would, with only async-signal-safe calls.
    restore_terminal();
    _exit(255);
}

}  // namespace

DisplayWatch& display_watch() { return the_watch; }

void enter_display() {
    sigset_t divide_fault{};
    sigemptyset(&divide_fault);
    sigaddset(&divide_fault, SIGFPE);
    sigprocmask(SIG_BLOCK, &divide_fault, &the_watch.outside_mask);
    the_watch.inside = 1;
}

void leave_display() {
    the_watch.inside = 0;
    sigprocmask(SIG_SETMASK, &the_watch.outside_mask, nullptr);
}

void watch_display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    XSetIOErrorHandler(on_connection_lost);
    the_watch.connection_fd = ConnectionNumber(info.info.x11.display);
}

}  // namespace korvel::platform
