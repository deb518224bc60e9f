// The PC key for a key pressed in the window: SDL's scancode (the key's place
// on a US keyboard) and modifier state through the PC's character and scan
// codes. A pure table, testable without a window.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

#include "platform/platform.h"

namespace korvel::platform {

// False for keys that give the PC nothing: Shift, Ctrl, Alt, the lock keys
// and the like pressed alone, and combinations the PC has no code for.
// Alt with number-pad digits is composed by the window, not here.
bool window_key_for(SDL_Scancode scancode, std::uint16_t modifiers, Key& key);

// Alt+Enter: the window's own key for full screen, never a key for the show.
bool is_full_screen_toggle(SDL_Scancode scancode, std::uint16_t modifiers);

// The digit of a number-pad key, or -1.
int keypad_digit(SDL_Scancode scancode);

}  // namespace korvel::platform
