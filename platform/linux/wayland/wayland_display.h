// The native Wayland display as the platform calls it: opened once when the
// picture opens, refreshed at each frame boundary, pumped for keys, written
// over by the report, closed at the end. Nothing here blocks on the
// compositor, and a broken connection is noted once and never touched again.
#pragma once

#include <string_view>

#include "platform/linux/wayland/wayland_state.h"

namespace korvel::platform {

// Opens the window on the compositor WAYLAND_DISPLAY names, when it has
// wl_compositor, wl_shm and xdg_wm_base. False (nothing left open) else;
// a compositor that is there but does not work (breaks the connection, does
// not answer in time, lacks what the window needs) is named in one line on
// standard error.
bool open_wayland(const std::uint8_t* pixels, const Rgb6* palette);
// Reads what came, takes in a new size or scale, and commits what changed.
void refresh_wayland();
// Reads what came (keys, a close, a lost connection) and nothing more.
void pump_wayland();
void show_wayland_text(int row, int column, std::string_view text);
void close_wayland();

// The connection's descriptor while it stands, for waiting on; else -1.
int wayland_fd();

// Drawing may have changed [x0, x1] x [y0, y1]; the window's tile marks
// for drawing to set.
void mark_wayland_changed(int x0, int y0, int x1, int y1);
std::uint8_t* wayland_drawn_tiles();
// The compositor gone (or broken with us): display_lost; the window closed:
// window_closed.
Happening wayland_happening();
bool take_wayland_key(Key& key);
void discard_wayland_keys();

}  // namespace korvel::platform
