// A key from the compositor as the window's keys have it: the evdev key code
// wl_keyboard gives as the SDL scancode of the same place on the keyboard
// (or, for a keymap without a keyboard's places, of the key that gives its
// symbol), and the modifiers xkbcommon reports as SDL's modifier bits, so
// that the window's table of PC keys serves both. Pure, testable without a
// compositor.
#pragma once

#include <SDL_keyboard.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>
#include <cstdint>

namespace korvel::platform {

// SDL_SCANCODE_UNKNOWN for a key the PC has no place for.
SDL_Scancode scancode_of_evdev(std::uint32_t evdev_code);

// The key of a US keyboard that gives `keysym` (an xkbcommon keysym)
// unshifted: for keymaps whose key codes are no places on a keyboard, as a
// virtual keyboard's, which makes up a code for each symbol it types.
// SDL_SCANCODE_UNKNOWN for a symbol no such key gives.
SDL_Scancode scancode_of_keysym(std::uint32_t keysym);

// A key every layout has in one place, and its symbol there: a keymap whose
// codes give these symbols has its keys at a PC keyboard's places.
struct FixedKey {
    std::uint32_t evdev;
    std::uint32_t keysym;
};
inline constexpr std::array<FixedKey, 5> fixed_keys{{
    {KEY_ESC, XKB_KEY_Escape},
    {KEY_TAB, XKB_KEY_Tab},
    {KEY_ENTER, XKB_KEY_Return},
    {KEY_BACKSPACE, XKB_KEY_BackSpace},
    {KEY_SPACE, XKB_KEY_space},
}};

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
