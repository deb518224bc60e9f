// Putting the picture on the window at the cost of what changed: the change
// finder's rects of the picture go into a free buffer (with those the buffer
// missed while others were shown), and only they are damaged; at most one
// commit a frame callback, none when nothing changed. The picture stands at
// the largest whole scale of the buffer's physical pixels, centred on black.
#pragma once

#include "platform/linux/wayland/wayland_state.h"

namespace korvel::platform {

// The colours of `palette` (16 entries) and the report's, as XRGB8888.
BufferColours buffer_colours(const Rgb6* palette);

// Commits what changed, when the compositor asked for a frame and a buffer
// is free; else leaves it marked for the next time.
void present_wayland_changes(WaylandState& state);

}  // namespace korvel::platform
