// The PC key for a key pressed in the window: SDL's scancode (the key's place
// on a US keyboard) and modifier state through the PC's character and scan
// codes. A pure table, testable without a window.
#pragma once

#include <SDL_keyboard.h>

#include <cstddef>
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

// Keys typed in the window and not yet taken. A PC's type-ahead buffer is
// small and full is full: keys beyond this are dropped.
inline constexpr std::size_t window_key_capacity = 64;

// Alt held with number-pad digits typed: the character's code so far.
struct KeyCompose {
    bool composing = false;
    int composed = 0;
};

// What a key pressed in a window means: nothing for the show (a modifier,
// a digit composed), a key, or the window's own full-screen toggle.
enum class WindowPress : std::uint8_t { nothing, key, full_screen };
WindowPress window_key_pressed(KeyCompose& compose, SDL_Scancode scancode, std::uint16_t modifiers, Key& key);
// A key let go: Alt ends a composed character, the key of its code (none for
// code 0).
bool window_key_released(KeyCompose& compose, SDL_Scancode scancode, Key& key);

}  // namespace korvel::platform
