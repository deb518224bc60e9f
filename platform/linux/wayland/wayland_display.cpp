/*
 * Runs the one Wayland window from opening to closing and offers it to the platform as plain
 * functions. A refresh reads the connection, applies size and scale, presents the changes and
 * pumps again to send them; the other calls use parts of that path. They share a single
 * WaylandState, whose open and lost flags decide whether the connection may be used. Calls that
 * read or send on the connection do so with SIGFPE held back.
 */
#include "platform/linux/wayland/wayland_display.h"

#include <pthread.h>
#include <wayland-client.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/keys/key_queue.h"
#include "platform/linux/library_chatter.h"
#include "platform/linux/output_writes.h"
#include "platform/linux/signals.h"
#include "platform/linux/wayland/globals.h"
#include "platform/linux/wayland/seat.h"
#include "platform/linux/wayland/shm_buffers.h"
#include "platform/linux/wayland/toplevel.h"
#include "platform/linux/wayland/wayland_presenting.h"
#include "platform/report/report_text.h"

namespace korvel::platform {
namespace {

// The listeners are given this object's address, so it has to stay in one place while the
// connection stands.
WaylandState the_window;

// While libwayland runs, a divide fault sent from outside waits: its report
// draws on this window, which must not be entered twice.
sigset_t hold_faults() {
    sigset_t fault{};
    sigset_t outside{};
    sigemptyset(&fault);
    sigaddset(&fault, SIGFPE);
    pthread_sigmask(SIG_BLOCK, &fault, &outside);
    return outside;
}

// Puts the earlier mask back instead of unblocking SIGFPE outright, so a caller that already had
// it blocked keeps it blocked.
void let_faults_in(const sigset_t& outside) { pthread_sigmask(SIG_SETMASK, &outside, nullptr); }

bool usable(const WaylandState& state) { return state.open && !state.lost; }

// Reads and dispatches; notes the connection lost when it broke.
bool pump(WaylandState& state) {
    // Nothing here sets lost back to false: after one failure usable refuses the connection for
    // good.
    if (!pump_connection(state.globals.display)) {
        state.lost = true;
    }
    return !state.lost;
}

// The order matters: the seat and the window need the bound globals, and presenting needs the
// colours and the buffer size that apply_size_and_scale sets.
bool start_window(WaylandState& state) {
    if (!bind_globals(state.globals)) {
        return false;
    }
    watch_seat(state);
    if (!make_toplevel(state)) {
        return false;
    }
    state.colours = buffer_colours(state.palette);
    apply_size_and_scale(state);
    present_wayland_changes(state);
    // The seat's keyboard and the outputs the window went on.
    return round_trip(state.globals, answer_deadline());
}

// One line on why a compositor that is there gave no window, before the
// next display is tried.
void say_why_not(const WaylandState& state, const char* named) {
    const std::string trouble = connection_trouble(state.globals);
    // Stays silent when there is no trouble to name or when a termination signal has come.
    if (trouble.empty() || termination_signal() != 0) {
        return;
    }
    const std::string line = "korvel: the Wayland compositor at " + std::string(named) + " " + trouble + "\n";
    static_cast<void>(write_bounded(original_standard_error(), line, WriteBounds{}));
}

}  // namespace

WaylandState& wayland_state() { return the_window; }

// The pixels are not copied: each present reads them through this pointer, so they must outlive
// the window.
bool open_wayland(const std::uint8_t* pixels, const Rgb6* palette) {
    const char* named = std::getenv("WAYLAND_DISPLAY");
    if (named == nullptr || *named == '\0') {
        return false;
    }
    const sigset_t outside = hold_faults();
    the_window.pixels = pixels;
    the_window.palette = palette;
    the_window.open = start_window(the_window);
    if (!the_window.open) {
        // The reason is read from the globals, so it is told before they are released. The window
        // and the seat go first, while the connection they belong to is still there.
        say_why_not(the_window, named);
        destroy_toplevel(the_window);
        release_seat(the_window);
        release_globals(the_window.globals);
    }
    let_faults_in(outside);
    return the_window.open;
}

void refresh_wayland() {
    if (!usable(the_window)) {
        return;
    }
    const sigset_t outside = hold_faults();
    // Reading first lets this frame use the latest configure and frame callback; if the connection
    // breaks here, nothing is drawn.
    if (pump(the_window)) {
        apply_size_and_scale(the_window);
        present_wayland_changes(the_window);
        pump(the_window);  // sends the commit
    }
    let_faults_in(outside);
}

void pump_wayland() {
    if (usable(the_window)) {
        const sigset_t outside = hold_faults();
        pump(the_window);
        let_faults_in(outside);
    }
}

void show_wayland_text(int row, int column, std::string_view text) {
    if (!usable(the_window)) {
        return;
    }
    const sigset_t outside = hold_faults();
    draw_text_over(the_window.changes, the_window.frozen, row, column, text);
    // From here on the picture comes from frozen once that is filled. If a frame callback is still
    // awaited, nothing is committed now and the text waits for a later present.
    present_wayland_changes(the_window);
    pump(the_window);
    let_faults_in(outside);
}

void close_wayland() {
    if (!the_window.open) {
        return;
    }
    const sigset_t outside = hold_faults();
    // A lost connection gets no more requests. On a good one the flush sends the destroy requests
    // before the globals are released.
    if (!the_window.lost) {
        destroy_toplevel(the_window);
        release_seat(the_window);
        wl_display_flush(the_window.globals.display);
    }
    release_globals(the_window.globals);
    the_window.open = false;
    let_faults_in(outside);
}

int wayland_fd() { return usable(the_window) ? wl_display_get_fd(the_window.globals.display) : -1; }

void mark_wayland_changed(int x0, int y0, int x1, int y1) { mark_drawn(the_window.changes, x0, y0, x1, y1); }

std::uint8_t* wayland_drawn_tiles() { return the_window.changes.marked.data(); }

// A lost connection outranks a close when both have been noted.
Happening wayland_happening() {
    if (the_window.lost) {
        return Happening::display_lost;
    }
    return the_window.closed ? Happening::window_closed : Happening::nothing;
}

// Hands out keys that earlier pumps queued and reads nothing from the connection itself.
bool take_wayland_key(Key& key) { return take_oldest_key(the_window.keys, key); }

void discard_wayland_keys() {
    // Pumping first brings in keys already sent, so they are dropped too. Clearing the compose
    // state keeps digits typed before from joining later ones.
    pump_wayland();
    the_window.keys.clear();
    the_window.compose = KeyCompose{};
}

}  // namespace korvel::platform
