// The compositor's globals: what korvel binds from the registry, and the
// outputs with their scales. Also the connection's own steps (reading and
// dispatching without blocking, a round trip that a termination signal cuts
// short), each of which tells whether the connection still stands.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/wayland/wayland_state.h"

namespace korvel::platform {

// How long the compositor has to answer each step of opening the window.
inline constexpr int answer_limit_ms = 2000;

// Connects to the compositor WAYLAND_DISPLAY names and binds its globals.
// False when there is none, when it does not answer in time or breaks the
// connection, or when it lacks wl_compositor, wl_shm or xdg_wm_base; what
// was opened stays for release_globals.
bool bind_globals(WaylandGlobals& globals);
void release_globals(WaylandGlobals& globals);
// What went wrong with a compositor that could not give the window, in a
// few words ("closed the connection"); empty when there was none to reach.
std::string connection_trouble(const WaylandGlobals& globals);

// The scale of the outputs the window is on (all outputs until it is on
// one), in 120ths: from an output's pixels over its logical size where the
// compositor tells both, else its whole scale.
int outputs_scale(const WaylandGlobals& globals);

// Reads what has come on the connection without waiting and dispatches it;
// sends what is queued. False when the connection is broken.
bool pump_connection(wl_display* display);
// The monotonic time (ms) by which a step of opening begun now must be answered.
std::int64_t answer_deadline();
// Sends a sync and dispatches until it is answered. False when the
// connection broke, a termination signal arrived first, or `deadline_ms`
// (monotonic) passed (then `late` is noted).
bool round_trip(WaylandGlobals& globals, std::int64_t deadline_ms);

}  // namespace korvel::platform
