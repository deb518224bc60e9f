// Opening and closing the window, and the calls that reach SDL through the
// display watch.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace korvel::platform {

// Opens the window on a real display; false when there is none.
bool open_window(const std::uint8_t* pixels, const Rgb6* palette);
// The server refused the window's setting up: it cannot be shown.
bool window_refused();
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

// The rectangle [x0, x1] x [y0, y1] of the picture may have changed.
void mark_window_changed(int x0, int y0, int x1, int y1);
// The window's tile marks, for drawing to set (see drawn_tiles).
std::uint8_t* window_drawn_tiles();
// Takes the oldest key typed into the window; false when none waits.
bool take_window_key(Key& key);
// Handles the window's events, then forgets every key typed into it.
void discard_window_keys();
// What became of the window: closed by the user or destroyed, or its
// display server gone or refusing it.
Happening window_happening();
// Whether the window is open on a display still there, and the connection
// to wait on for its events (-1: none).
bool window_shown();
int window_connection_fd();

}  // namespace korvel::platform
