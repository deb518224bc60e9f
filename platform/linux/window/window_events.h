// The window's events: keys typed into it (as PC keys, into its type-ahead
// queue), Alt+Enter for full screen, Alt with number-pad digits for a
// character by its code, the close button, and anything that asks for the
// picture to be drawn again. Called only inside the display watch.
#pragma once

#include "platform/linux/window/window_state.h"

namespace korvel::platform {

void handle_window_events(WindowState& state);

}  // namespace korvel::platform
