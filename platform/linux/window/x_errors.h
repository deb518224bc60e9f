// Watching for the display server going away, and for the errors it sends.
// Xlib's own answer to either is exit(1) from inside whatever call noticed,
// with its text on standard error and the terminal left raw. The platform's
// calls into SDL are entered through a watch: when the connection breaks
// inside one, Xlib's I/O error handler jumps back to the watch's start, that
// call reports the display as lost, and from then on nothing calls SDL or
// Xlib again. A protocol error (a request the server refused) is noted and
// the call goes on; the run then asks what it meant.
#pragma once

#include <SDL_video.h>

#include <csetjmp>
#include <csignal>

namespace korvel::platform {

struct DisplayWatch {
    std::jmp_buf way_back{};
    volatile std::sig_atomic_t inside = 0;  // a watched call is in SDL now
    volatile std::sig_atomic_t lost = 0;    // the display server has gone
    int connection_fd = -1;                 // the X connection, for waiting
    sigset_t outside_mask{};                // the signal mask outside SDL
};

DisplayWatch& display_watch();

// A watched call enters SDL after its setjmp, and leaves it on both ways
// out. While inside, a SIGFPE sent from outside waits until the call is out
// of SDL, so that the report it brings finds the window free to draw on.
void enter_display();
void leave_display();

// Installs the program's I/O and protocol error handlers for every X
// connection of the process. Called before SDL's video starts, so that SDL's
// own handlers, which hand on what they do not expect and put back what they
// found, hand on to these.
void catch_x_errors();

// Notes the window's X display, window and connection descriptor (nothing
// for other video drivers).
void watch_display(SDL_Window* window);

// What the protocol errors noted so far mean for the run: none, the window
// destroyed by someone else, or any other refusal. Asks the server, once,
// whether the window is still there; call it outside SDL.
enum class ProtocolFault { none, window_lost, other };
ProtocolFault protocol_fault();

// Whether SDL may be called now: the display is there, and no watched call
// is already inside SDL (a signal handler may reach the platform from one).
inline bool display_callable() {
    const DisplayWatch& watch = display_watch();
    return watch.lost == 0 && watch.inside == 0;
}

}  // namespace korvel::platform
