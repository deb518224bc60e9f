#include "platform/linux/window/x_errors.h"

#include <SDL_syswm.h>
#include <unistd.h>

// The process's own terminal (quiet under every display, not only the
// terminal display): put back when the connection breaks.
#include "platform/linux/terminal/terminal.h"

namespace korvel::platform {
namespace {

DisplayWatch the_watch;

// The window's connection and window, once it is open.
struct WatchedWindow {
    Display* display = nullptr;
    Window window = 0;
};

// The first protocol error the server sent, and what it turned out to mean.
struct NotedError {
    bool noted = false;
    unsigned char code = 0;
    XID resource = 0;
    bool judged = false;
    ProtocolFault fault = ProtocolFault::none;
};

WatchedWindow watched;
NotedError first_error;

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

// Called by Xlib for a request the server refused. It notes the first one
// and returns, so that the call in progress carries on; it makes no X call.
int on_protocol_error(Display* /*display*/, XErrorEvent* error) {
    if (!first_error.noted) {
        first_error.noted = true;
        first_error.code = error->error_code;
        first_error.resource = error->resourceid;
    }
    return 0;
}

// Whether the server still knows the window, asked through a watched call.
// A connection that breaks meanwhile leaves the answer to the display watch.
bool window_still_there() {
    if (watched.display == nullptr || !display_callable()) {
        return true;
    }
    if (setjmp(the_watch.way_back) != 0) {
        leave_display();
        return true;
    }
    enter_display();
    XWindowAttributes attributes{};
    const bool there = XGetWindowAttributes(watched.display, watched.window, &attributes) != 0;
    leave_display();
    return there;
}

ProtocolFault judge_first_error() {
    const bool names_window = first_error.resource == watched.window && watched.window != 0 &&
                              (first_error.code == BadWindow || first_error.code == BadDrawable);
    if (names_window || !window_still_there()) {
        return ProtocolFault::window_lost;
    }
    return ProtocolFault::other;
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

void catch_x_errors() {
    XSetIOErrorHandler(on_connection_lost);
    XSetErrorHandler(on_protocol_error);
}

void watch_display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watched = WatchedWindow{info.info.x11.display, info.info.x11.window};
    the_watch.connection_fd = ConnectionNumber(info.info.x11.display);
}

ProtocolFault protocol_fault() {
    if (!first_error.noted) {
        return ProtocolFault::none;
    }
    if (!first_error.judged) {
        first_error.fault = judge_first_error();
        first_error.judged = true;
    }
    return first_error.fault;
}

}  // namespace korvel::platform
