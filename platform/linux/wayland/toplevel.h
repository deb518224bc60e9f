// The window itself: a surface with the xdg toplevel role titled "korvel",
// decorated by the compositor where it offers that, full screen on request,
// never smaller than the picture; its size and scale as the compositor
// tells them, turned into the buffers' physical size.
#pragma once

#include "platform/linux/wayland/wayland_state.h"

namespace korvel::platform {

// Makes the surface and its role and waits for the first configure. False
// when the compositor went away meanwhile.
bool make_toplevel(WaylandState& state);
void destroy_toplevel(WaylandState& state);

struct LogicalSize {
    int width = 0;
    int height = 0;
};

// The size the window takes for what the last configure asked: its own
// size when the compositor leaves that to it, and out of full screen the
// size from before (its first one, when it started full screen).
LogicalSize size_to_take(const WaylandState& state);

// Takes in what the last configures and scale events said: the buffers'
// physical size, the surface's scale or viewport, the picture's place.
// True when anything changed (the surface must be drawn whole again).
bool apply_size_and_scale(WaylandState& state);

void toggle_full_screen(WaylandState& state);

}  // namespace korvel::platform
