// Which display server SDL may reach, and whether the video driver it took
// can show a window to a person: with no display server named and no driver
// chosen, SDL would quietly pick a driver that draws nowhere. SDL is never
// handed a Wayland compositor: korvel's own window is the Wayland client,
// and SDL's Wayland driver crashes on a compositor that does not work.
#pragma once

#include <string>

namespace korvel::platform {

// The SDL video drivers to try, from the environment's DISPLAY and
// SDL_VIDEODRIVER (null when unset): those chosen, but never "wayland"; with
// none chosen (or only "wayland"), x11 when DISPLAY names a server, so that
// SDL neither falls back to a driver that draws nowhere nor probes servers
// nobody named. Empty: SDL's video is not worth starting.
std::string sdl_drivers(const char* display, const char* chosen_driver);

// Whether the driver SDL started is a real display: one that talks to a
// display server, or another the user chose by SDL_VIDEODRIVER, but never
// one that draws where no person can see it (offscreen, dummy).
bool driver_shows_picture(const char* driver, const char* chosen_driver);

// Whether korvel's own Wayland window is tried first: when WAYLAND_DISPLAY
// names a compositor, unless SDL_VIDEODRIVER chooses another driver than
// "wayland" (x11 takes the X window through XWayland).
bool wants_native_wayland(const char* wayland_display, const char* chosen_driver);

}  // namespace korvel::platform
