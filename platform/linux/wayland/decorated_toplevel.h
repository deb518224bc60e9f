// The window's role through libdecor, for compositors that draw no
// decorations themselves (no xdg-decoration): libdecor makes the toplevel
// and draws a title bar and borders round the surface with its plugin.
#pragma once

#include "platform/linux/wayland/wayland_state.h"

namespace korvel::platform {

// Makes the decorated toplevel, titled "korvel", and waits for its first
// configure. False when libdecor cannot start or the compositor went away.
bool make_decorated_toplevel(WaylandState& state);
void destroy_decorated_toplevel(WaylandState& state);

void set_decorated_smallest_size(WaylandState& state, int width, int height);
void set_decorated_full_screen(WaylandState& state, bool full_screen);

}  // namespace korvel::platform
