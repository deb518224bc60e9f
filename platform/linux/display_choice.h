// Whether the video driver can show a window to a person: with no display
// server named and no driver chosen, SDL would quietly pick a driver that
// draws nowhere.
#pragma once

#include <string>

namespace korvel::platform {

// Whether it is worth starting SDL's video at all, from the environment's
// DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER (each null when unset).
bool display_named(const char* display, const char* wayland_display, const char* chosen_driver);

// The SDL video drivers to try, for the display servers named (DISPLAY,
// WAYLAND_DISPLAY; null when unset): only those, so that SDL neither falls
// back to a driver that draws nowhere nor probes servers nobody named.
std::string drivers_for(const char* display, const char* wayland_display);

// Whether the driver SDL started is a real display: one that talks to a
// display server, or another the user chose by SDL_VIDEODRIVER, but never
// one that draws where no person can see it (offscreen, dummy).
bool driver_shows_picture(const char* driver, const char* chosen_driver);

// Whether korvel's own Wayland window is tried first: when WAYLAND_DISPLAY
// names a compositor, unless SDL_VIDEODRIVER chooses another driver than
// "wayland" (x11 takes the X window through XWayland).
bool wants_native_wayland(const char* wayland_display, const char* chosen_driver);

}  // namespace korvel::platform
