// The window's shared-memory buffers: made at the physical size, given back
// by the compositor when it is done reading them, let go when their size is
// old.
#pragma once

#include "platform/linux/wayland/wayland_state.h"

namespace korvel::platform {

// A buffer the compositor does not hold, of the current size: one already
// made, else a new one (up to most_buffers). Null when all are held or no
// memory can be had.
ShmBuffer* free_buffer(WaylandState& state);

// The window's physical size is `width` x `height` now: buffers of another
// size go (at once, or when the compositor gives them back).
void resize_buffers(WaylandState& state, int width, int height);

void release_buffers(WaylandState& state);

}  // namespace korvel::platform
