// A key from the compositor as the window's keys have it: the evdev key code
// wl_keyboard gives as the SDL scancode of the same place on the keyboard,
// and the modifiers xkbcommon reports as SDL's modifier bits, so that the
// window's table of PC keys serves both. Pure, testable without a
// compositor.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

namespace korvel::platform {

// SDL_SCANCODE_UNKNOWN for a key the PC has no place for.
SDL_Scancode scancode_of_evdev(std::uint32_t evdev_code);

// The modifiers in force, as xkbcommon tells them by name.
struct ActiveModifiers {
    bool shift;
    bool control;
    bool alt;
    bool caps_lock;
    bool num_lock;
};

std::uint16_t sdl_modifiers(const ActiveModifiers& active);

}  // namespace korvel::platform
