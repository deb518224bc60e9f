// A key from a Windows keyboard message as the window's keys have it: the
// PC scan code Windows passes (with its extended flag for the keys of the
// separate blocks) as the SDL scancode of the same place on the keyboard,
// and the modifiers in force as SDL's modifier bits, so that the window's
// table of PC keys serves here as on Linux. Pure, testable without a window.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

namespace korvel::platform {

// SDL_SCANCODE_UNKNOWN for a key the PC has no place for.
SDL_Scancode scancode_of_windows_key(std::uint32_t scan_code, bool extended);

// The modifiers in force, as Windows reports each key's state.
struct HeldModifiers {
    bool left_shift = false;
    bool right_shift = false;
    bool left_control = false;
    bool right_control = false;
    bool left_alt = false;
    bool right_alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

std::uint16_t sdl_modifiers_of(const HeldModifiers& held);

}  // namespace korvel::platform
