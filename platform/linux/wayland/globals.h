// The compositor's globals: what korvel binds from the registry, and the
// outputs with their scales. Also the connection's own steps (reading and
// dispatching without blocking, a round trip that a termination signal cuts
// short), each of which tells whether the connection still stands.
#pragma once

#include "platform/linux/wayland/wayland_state.h"

namespace korvel::platform {

// Connects to the compositor WAYLAND_DISPLAY names and binds its globals.
// False (and nothing left open) when there is none, or when it lacks
// wl_compositor, wl_shm or xdg_wm_base.
bool bind_globals(WaylandGlobals& globals);
void release_globals(WaylandGlobals& globals);

// The scale of the outputs the window is on (all outputs until it is on
// one), in 120ths: from an output's pixels over its logical size where the
// compositor tells both, else its whole scale.
int outputs_scale(const WaylandGlobals& globals);

// Reads what has come on the connection without waiting and dispatches it;
// sends what is queued. False when the connection is broken.
bool pump_connection(wl_display* display);
// Sends a sync and dispatches until it is answered. False when the
// connection broke, or a termination signal arrived first.
bool round_trip(wl_display* display);

}  // namespace korvel::platform
