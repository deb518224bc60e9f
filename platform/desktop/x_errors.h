// Watching for the display server going away. Xlib's own answer is exit(1)
// from inside whatever call noticed, which would leave the terminal raw. The
// platform's calls into SDL are entered through a watch: when the connection
// breaks inside one, Xlib's I/O error handler jumps back to the watch's
// start, that call reports the display as lost, and from then on nothing
// calls SDL or Xlib again.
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

// Installs the I/O error handler through the window's X display (nothing
// for other video drivers) and notes the connection's descriptor.
void watch_display(SDL_Window* window);

// Whether SDL may be called now: the display is there, and no watched call
// is already inside SDL (a signal handler may reach the platform from one).
inline bool display_callable() {
    const DisplayWatch& watch = display_watch();
    return watch.lost == 0 && watch.inside == 0;
}

}  // namespace korvel::platform
