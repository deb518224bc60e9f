#include "platform/linux/given_window/given_window.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/changes/picture_changes.h"
#include "platform/linux/x_painting/x_painting.h"

namespace korvel::platform {
namespace {

struct GivenWindow {
    Display* display = nullptr;
    Window window = 0;
    const std::uint8_t* pixels = nullptr;
    XPainting painting;           // the picture's scale and place in the window
    PictureChanges changes;       // what the window shows, and what differs
    std::vector<ChangeRun> runs;  // one frame's changed pixels
};

GivenWindow given;
volatile std::sig_atomic_t gone = 0;

// Every protocol error in this connection concerns the one window it
// draws in: the window is gone, or the display will not have it drawn on.
// Either way the run is over; the error has nobody to be shown to.
int on_protocol_error(Display* /*display*/, XErrorEvent* /*error*/) {
    gone = 1;
    return 0;
}

// The display has gone: so has everything the show drew on, and nobody is
// left to read a report. Nothing of the terminal or the system was changed
// in a given window, so there is nothing to put back.
int on_connection_lost(Display* /*display*/) { _exit(0); }

void handle_events() {
    XPainting& painting = given.painting;
    while (gone == 0 && XPending(given.display) > 0) {
        XEvent event{};
        XNextEvent(given.display, &event);
        switch (event.type) {
        case ConfigureNotify:
            if (event.xconfigure.window == given.window &&
                (event.xconfigure.width != painting.width || event.xconfigure.height != painting.height)) {
                place_painting(painting, event.xconfigure.width, event.xconfigure.height);
                show_whole_again(given.changes);
            }
            break;
        case Expose:
            // The last of a series: the window has lost what it showed.
            if (event.xexpose.count == 0) {
                paint_borders(painting);
                show_whole_again(given.changes);
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == given.window) {
                gone = 1;
            }
            break;
        default: break;
        }
    }
}

}  // namespace

bool open_given_window(std::uint64_t window, const std::uint8_t* pixels, const Rgb6* palette) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return false;
    }
    given.display = XOpenDisplay(name);
    if (given.display == nullptr) {
        return false;
    }
    XSetErrorHandler(on_protocol_error);
    XSetIOErrorHandler(on_connection_lost);
    given.window = window != 0 ? static_cast<Window>(window) : DefaultRootWindow(given.display);
    given.pixels = pixels;
    // Events first, then the size: a resize in between is not missed.
    XSelectInput(given.display, given.window, StructureNotifyMask | ExposureMask);
    given.painting.shrinks = true;  // a settings dialog's preview gets the whole picture
    const bool started = start_painting(given.painting, given.display, given.window, palette);
    XSync(given.display, False);
    if (!started || gone != 0) {
        close_given_window();
        gone = 0;
        return false;
    }
    show_whole_again(given.changes);
    return true;
}

void mark_given_window_changed(int x0, int y0, int x1, int y1) { mark_drawn(given.changes, x0, y0, x1, y1); }

std::uint8_t* given_window_drawn_tiles() { return given.changes.marked.data(); }

void refresh_given_window() {
    if (given.display == nullptr || gone != 0) {
        return;
    }
    handle_events();
    if (gone != 0) {
        return;
    }
    // The locker shows no report: the picture's values are the palette's.
    if (collect_runs(given.changes, given.pixels, given.runs)) {
        paint_runs(given.painting, given.runs, false);
    }
    XFlush(given.display);
}

bool given_window_gone() { return gone != 0; }

void close_given_window() {
    if (given.display == nullptr) {
        return;
    }
    stop_painting(given.painting);
    // Our selection of its events goes with the connection.
    XCloseDisplay(given.display);
    given.display = nullptr;
}

}  // namespace korvel::platform
