// The seat: keys from wl_keyboard through xkbcommon's state of the
// modifiers, as PC keys in the window's queue (Alt+Enter toggles full
// screen; Alt with number-pad digits composes a character); the pointer
// hidden over the window. Key repeat is the compositor's to offer and
// korvel's to ignore: one press, one key.
#pragma once

#include "platform/linux/wayland/wayland_state.h"

namespace korvel::platform {

void watch_seat(WaylandState& state);
void release_seat(WaylandState& state);

}  // namespace korvel::platform
