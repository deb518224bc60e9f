// Opening and closing the window, and the calls that reach SDL through the
// display watch.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace korvel::platform {

// Opens the window on a real display; false when there is none.
bool open_window(const std::uint8_t* pixels, const Rgb6* palette);
// Destroys the window and stops SDL's video, unless the display has gone
// or SDL is busy below us (then it is left to the process's end).
void close_window();

// Uploads what changed, presents it, then handles the window's events.
// False when the display went away meanwhile.
bool refresh_window();
// Handles the window's events only.
bool pump_window();
// Draws a line of the report over the picture and presents it.
void show_window_text(int row, int column, std::string_view text);

}  // namespace korvel::platform
