// The picture in an X window that another program owns: a screen locker's
// window, or one named by its ID. The show draws into it at the largest
// whole scale that fits, centred on black, follows its size, and takes no
// input from it. The window is never changed otherwise, and never destroyed.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace korvel::platform {

// Opens a connection of its own to the display and starts drawing into
// `window` (0: the screen's root window). False when there is no display or
// no such window.
bool open_given_window(std::uint64_t window, const std::uint8_t* pixels, const Rgb6* palette);
// The rectangle [x0, x1] x [y0, y1] of the picture may have changed.
void mark_given_window_changed(int x0, int y0, int x1, int y1);
// The window's tile marks, for drawing to set (see drawn_tiles).
std::uint8_t* given_window_drawn_tiles();
// Sends what changed (all of it after a resize or an expose) and handles
// the window's events.
void refresh_given_window();
// The window was destroyed, or the display refused a request on it.
bool given_window_gone();
// Closes the connection; the window stays as its owner left it.
void close_given_window();

}  // namespace korvel::platform
