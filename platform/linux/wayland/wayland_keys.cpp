/*
 * Translates keys and modifiers into SDL's numbering by lookups that keep no state. A key comes in
 * either as an evdev code, found in a table of keyboard places, or as a keysym, found by range for
 * letters and digits and in a second table for the rest. Both ways end in SDL_SCANCODE_UNKNOWN
 * when nothing matches, so a caller must expect that value. Modifiers are turned into a bit mask
 * separately and do not affect which scancode a key gets.
 */
#include "platform/linux/wayland/wayland_keys.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>

namespace korvel::platform {
namespace {

// One row of the table of places. The layout in use plays no part: KEY_Q gives SDL_SCANCODE_Q even
// on a French keyboard, where that key types an A.
struct EvdevKey {
    std::uint16_t evdev;
    SDL_Scancode scancode;
};

// The keys of a PC keyboard, by their evdev code (the kernel's, which
// wl_keyboard passes on).
constexpr std::array<EvdevKey, 104> evdev_keys{{
    {KEY_ESC, SDL_SCANCODE_ESCAPE},
    {KEY_1, SDL_SCANCODE_1},
    {KEY_2, SDL_SCANCODE_2},
    {KEY_3, SDL_SCANCODE_3},
    {KEY_4, SDL_SCANCODE_4},
    {KEY_5, SDL_SCANCODE_5},
    {KEY_6, SDL_SCANCODE_6},
    {KEY_7, SDL_SCANCODE_7},
    {KEY_8, SDL_SCANCODE_8},
    {KEY_9, SDL_SCANCODE_9},
    {KEY_0, SDL_SCANCODE_0},
    {KEY_MINUS, SDL_SCANCODE_MINUS},
    {KEY_EQUAL, SDL_SCANCODE_EQUALS},
    {KEY_BACKSPACE, SDL_SCANCODE_BACKSPACE},
    {KEY_TAB, SDL_SCANCODE_TAB},
    {KEY_Q, SDL_SCANCODE_Q},
    {KEY_W, SDL_SCANCODE_W},
    {KEY_E, SDL_SCANCODE_E},
    {KEY_R, SDL_SCANCODE_R},
    {KEY_T, SDL_SCANCODE_T},
    {KEY_Y, SDL_SCANCODE_Y},
    {KEY_U, SDL_SCANCODE_U},
    {KEY_I, SDL_SCANCODE_I},
    {KEY_O, SDL_SCANCODE_O},
    {KEY_P, SDL_SCANCODE_P},
    {KEY_LEFTBRACE, SDL_SCANCODE_LEFTBRACKET},
    {KEY_RIGHTBRACE, SDL_SCANCODE_RIGHTBRACKET},
    {KEY_ENTER, SDL_SCANCODE_RETURN},
    {KEY_LEFTCTRL, SDL_SCANCODE_LCTRL},
    {KEY_A, SDL_SCANCODE_A},
    {KEY_S, SDL_SCANCODE_S},
    {KEY_D, SDL_SCANCODE_D},
    {KEY_F, SDL_SCANCODE_F},
    {KEY_G, SDL_SCANCODE_G},
    {KEY_H, SDL_SCANCODE_H},
    {KEY_J, SDL_SCANCODE_J},
    {KEY_K, SDL_SCANCODE_K},
    {KEY_L, SDL_SCANCODE_L},
    {KEY_SEMICOLON, SDL_SCANCODE_SEMICOLON},
    {KEY_APOSTROPHE, SDL_SCANCODE_APOSTROPHE},
    {KEY_GRAVE, SDL_SCANCODE_GRAVE},
    {KEY_LEFTSHIFT, SDL_SCANCODE_LSHIFT},
    {KEY_BACKSLASH, SDL_SCANCODE_BACKSLASH},
    {KEY_Z, SDL_SCANCODE_Z},
    {KEY_X, SDL_SCANCODE_X},
    {KEY_C, SDL_SCANCODE_C},
    {KEY_V, SDL_SCANCODE_V},
    {KEY_B, SDL_SCANCODE_B},
    {KEY_N, SDL_SCANCODE_N},
    {KEY_M, SDL_SCANCODE_M},
    {KEY_COMMA, SDL_SCANCODE_COMMA},
    {KEY_DOT, SDL_SCANCODE_PERIOD},
    {KEY_SLASH, SDL_SCANCODE_SLASH},
    {KEY_RIGHTSHIFT, SDL_SCANCODE_RSHIFT},
    {KEY_KPASTERISK, SDL_SCANCODE_KP_MULTIPLY},
    {KEY_LEFTALT, SDL_SCANCODE_LALT},
    {KEY_SPACE, SDL_SCANCODE_SPACE},
    {KEY_CAPSLOCK, SDL_SCANCODE_CAPSLOCK},
    {KEY_F1, SDL_SCANCODE_F1},
    {KEY_F2, SDL_SCANCODE_F2},
    {KEY_F3, SDL_SCANCODE_F3},
    {KEY_F4, SDL_SCANCODE_F4},
    {KEY_F5, SDL_SCANCODE_F5},
    {KEY_F6, SDL_SCANCODE_F6},
    {KEY_F7, SDL_SCANCODE_F7},
    {KEY_F8, SDL_SCANCODE_F8},
    {KEY_F9, SDL_SCANCODE_F9},
    {KEY_F10, SDL_SCANCODE_F10},
    {KEY_NUMLOCK, SDL_SCANCODE_NUMLOCKCLEAR},
    {KEY_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK},
    {KEY_KP7, SDL_SCANCODE_KP_7},
    {KEY_KP8, SDL_SCANCODE_KP_8},
    {KEY_KP9, SDL_SCANCODE_KP_9},
    {KEY_KPMINUS, SDL_SCANCODE_KP_MINUS},
    {KEY_KP4, SDL_SCANCODE_KP_4},
    {KEY_KP5, SDL_SCANCODE_KP_5},
    {KEY_KP6, SDL_SCANCODE_KP_6},
    {KEY_KPPLUS, SDL_SCANCODE_KP_PLUS},
    {KEY_KP1, SDL_SCANCODE_KP_1},
    {KEY_KP2, SDL_SCANCODE_KP_2},
    {KEY_KP3, SDL_SCANCODE_KP_3},
    {KEY_KP0, SDL_SCANCODE_KP_0},
    {KEY_KPDOT, SDL_SCANCODE_KP_PERIOD},
    {KEY_102ND, SDL_SCANCODE_NONUSBACKSLASH},
    {KEY_F11, SDL_SCANCODE_F11},
    {KEY_F12, SDL_SCANCODE_F12},
    {KEY_KPENTER, SDL_SCANCODE_KP_ENTER},
    {KEY_RIGHTCTRL, SDL_SCANCODE_RCTRL},
    {KEY_KPSLASH, SDL_SCANCODE_KP_DIVIDE},
    {KEY_SYSRQ, SDL_SCANCODE_PRINTSCREEN},
    {KEY_RIGHTALT, SDL_SCANCODE_RALT},
    {KEY_HOME, SDL_SCANCODE_HOME},
    {KEY_UP, SDL_SCANCODE_UP},
    {KEY_PAGEUP, SDL_SCANCODE_PAGEUP},
    {KEY_LEFT, SDL_SCANCODE_LEFT},
    {KEY_RIGHT, SDL_SCANCODE_RIGHT},
    {KEY_END, SDL_SCANCODE_END},
    {KEY_DOWN, SDL_SCANCODE_DOWN},
    {KEY_PAGEDOWN, SDL_SCANCODE_PAGEDOWN},
    {KEY_INSERT, SDL_SCANCODE_INSERT},
    {KEY_DELETE, SDL_SCANCODE_DELETE},
    {KEY_PAUSE, SDL_SCANCODE_PAUSE},
    {KEY_LEFTMETA, SDL_SCANCODE_LGUI},
    {KEY_RIGHTMETA, SDL_SCANCODE_RGUI},
}};

// One row of the table of symbols. Several symbols may lead to one key: ISO_Left_Tab, which Shift
// with Tab usually gives, maps to Tab, and Break maps to Pause. Keypad digits have rows of their
// own because their keysyms and scancodes both differ from those of the main row.
struct SymbolKey {
    std::uint32_t keysym;
    SDL_Scancode scancode;
};

// The symbols of a US keyboard's keys that are no letters, unshifted.
constexpr std::array<SymbolKey, 70> symbol_keys{{
    {XKB_KEY_Escape, SDL_SCANCODE_ESCAPE},
    {XKB_KEY_Tab, SDL_SCANCODE_TAB},
    {XKB_KEY_ISO_Left_Tab, SDL_SCANCODE_TAB},
    {XKB_KEY_Return, SDL_SCANCODE_RETURN},
    {XKB_KEY_BackSpace, SDL_SCANCODE_BACKSPACE},
    {XKB_KEY_space, SDL_SCANCODE_SPACE},
    {XKB_KEY_minus, SDL_SCANCODE_MINUS},
    {XKB_KEY_equal, SDL_SCANCODE_EQUALS},
    {XKB_KEY_bracketleft, SDL_SCANCODE_LEFTBRACKET},
    {XKB_KEY_bracketright, SDL_SCANCODE_RIGHTBRACKET},
    {XKB_KEY_backslash, SDL_SCANCODE_BACKSLASH},
    {XKB_KEY_semicolon, SDL_SCANCODE_SEMICOLON},
    {XKB_KEY_apostrophe, SDL_SCANCODE_APOSTROPHE},
    {XKB_KEY_grave, SDL_SCANCODE_GRAVE},
    {XKB_KEY_comma, SDL_SCANCODE_COMMA},
    {XKB_KEY_period, SDL_SCANCODE_PERIOD},
    {XKB_KEY_slash, SDL_SCANCODE_SLASH},
    {XKB_KEY_F1, SDL_SCANCODE_F1},
    {XKB_KEY_F2, SDL_SCANCODE_F2},
    {XKB_KEY_F3, SDL_SCANCODE_F3},
    {XKB_KEY_F4, SDL_SCANCODE_F4},
    {XKB_KEY_F5, SDL_SCANCODE_F5},
    {XKB_KEY_F6, SDL_SCANCODE_F6},
    {XKB_KEY_F7, SDL_SCANCODE_F7},
    {XKB_KEY_F8, SDL_SCANCODE_F8},
    {XKB_KEY_F9, SDL_SCANCODE_F9},
    {XKB_KEY_F10, SDL_SCANCODE_F10},
    {XKB_KEY_F11, SDL_SCANCODE_F11},
    {XKB_KEY_F12, SDL_SCANCODE_F12},
    {XKB_KEY_Up, SDL_SCANCODE_UP},
    {XKB_KEY_Down, SDL_SCANCODE_DOWN},
    {XKB_KEY_Left, SDL_SCANCODE_LEFT},
    {XKB_KEY_Right, SDL_SCANCODE_RIGHT},
    {XKB_KEY_Home, SDL_SCANCODE_HOME},
    {XKB_KEY_End, SDL_SCANCODE_END},
    {XKB_KEY_Prior, SDL_SCANCODE_PAGEUP},
    {XKB_KEY_Next, SDL_SCANCODE_PAGEDOWN},
    {XKB_KEY_Insert, SDL_SCANCODE_INSERT},
    {XKB_KEY_Delete, SDL_SCANCODE_DELETE},
    {XKB_KEY_Pause, SDL_SCANCODE_PAUSE},
    {XKB_KEY_Break, SDL_SCANCODE_PAUSE},
    {XKB_KEY_KP_Enter, SDL_SCANCODE_KP_ENTER},
    {XKB_KEY_KP_Divide, SDL_SCANCODE_KP_DIVIDE},
    {XKB_KEY_KP_Multiply, SDL_SCANCODE_KP_MULTIPLY},
    {XKB_KEY_KP_Subtract, SDL_SCANCODE_KP_MINUS},
    {XKB_KEY_KP_Add, SDL_SCANCODE_KP_PLUS},
    {XKB_KEY_KP_0, SDL_SCANCODE_KP_0},
    {XKB_KEY_KP_1, SDL_SCANCODE_KP_1},
    {XKB_KEY_KP_2, SDL_SCANCODE_KP_2},
    {XKB_KEY_KP_3, SDL_SCANCODE_KP_3},
    {XKB_KEY_KP_4, SDL_SCANCODE_KP_4},
    {XKB_KEY_KP_5, SDL_SCANCODE_KP_5},
    {XKB_KEY_KP_6, SDL_SCANCODE_KP_6},
    {XKB_KEY_KP_7, SDL_SCANCODE_KP_7},
    {XKB_KEY_KP_8, SDL_SCANCODE_KP_8},
    {XKB_KEY_KP_9, SDL_SCANCODE_KP_9},
    {XKB_KEY_KP_Decimal, SDL_SCANCODE_KP_PERIOD},
    {XKB_KEY_Shift_L, SDL_SCANCODE_LSHIFT},
    {XKB_KEY_Shift_R, SDL_SCANCODE_RSHIFT},
    {XKB_KEY_Control_L, SDL_SCANCODE_LCTRL},
    {XKB_KEY_Control_R, SDL_SCANCODE_RCTRL},
    {XKB_KEY_Alt_L, SDL_SCANCODE_LALT},
    {XKB_KEY_Alt_R, SDL_SCANCODE_RALT},
    {XKB_KEY_Caps_Lock, SDL_SCANCODE_CAPSLOCK},
    {XKB_KEY_Num_Lock, SDL_SCANCODE_NUMLOCKCLEAR},
    {XKB_KEY_Scroll_Lock, SDL_SCANCODE_SCROLLLOCK},
    {XKB_KEY_Print, SDL_SCANCODE_PRINTSCREEN},
    {XKB_KEY_Super_L, SDL_SCANCODE_LGUI},
    {XKB_KEY_Super_R, SDL_SCANCODE_RGUI},
    {XKB_KEY_Menu, SDL_SCANCODE_APPLICATION},
}};

}  // namespace

// Ranges are tried before the table, which therefore holds no letters or main-row digits; a new
// row for one of those would never be reached.
SDL_Scancode scancode_of_keysym(std::uint32_t keysym) {
    // Letters run without gaps in both numberings, so the distance from a carries over: XKB_KEY_c
    // is 2 past XKB_KEY_a, and SDL_SCANCODE_A + 2 is SDL_SCANCODE_C.
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + static_cast<int>(keysym - XKB_KEY_a));
    }
    // A capital names the same key as its small letter. The shift itself is not reported here; it
    // has to come through sdl_modifiers.
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + static_cast<int>(keysym - XKB_KEY_A));
    }
    // The digits 1 to 9 are consecutive on both sides: XKB_KEY_4 is 3 past XKB_KEY_1, and
    // SDL_SCANCODE_1 + 3 is SDL_SCANCODE_4.
    if (keysym >= XKB_KEY_1 && keysym <= XKB_KEY_9) {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + static_cast<int>(keysym - XKB_KEY_1));
    }
    // Zero needs its own case because the orders differ: its keysym comes just before that of 1,
    // while SDL puts its scancode after that of 9. The offset used above would be -1 and land on
    // SDL_SCANCODE_Z.
    if (keysym == XKB_KEY_0) {
        return SDL_SCANCODE_0;
    }
    // The rows are in no numeric order, so this is a plain scan; each keysym has one row, so their
    // order does not matter.
    for (const SymbolKey& entry : symbol_keys) {
        if (entry.keysym == keysym) {
            return entry.scancode;
        }
    }
    // Shifted symbols such as XKB_KEY_exclam and accented letters such as XKB_KEY_eacute have no
    // row and end here.
    return SDL_SCANCODE_UNKNOWN;
}

// Expects the kernel's code as wl_keyboard sends it, not an xkbcommon keycode, which is 8 higher.
// KEY_A is 30; passing its xkb keycode 38 would find KEY_L instead.
SDL_Scancode scancode_of_evdev(std::uint32_t evdev_code) {
    // The codes have gaps, so the table is searched rather than indexed. The 16-bit code is
    // widened for the comparison, so an evdev_code above 65535 matches no row instead of wrapping
    // round to a wrong one.
    for (const EvdevKey& entry : evdev_keys) {
        if (entry.evdev == evdev_code) {
            return entry.scancode;
        }
    }
    // Keys without a row, such as KEY_MUTE, end here.
    return SDL_SCANCODE_UNKNOWN;
}

// ActiveModifiers does not say which side is held, so the left-hand bit stands for both. Code that
// tests the result should use SDL's two-sided masks such as KMOD_SHIFT; a test for KMOD_RSHIFT
// alone never succeeds. With shift and caps lock on, the result is 0x0001 | 0x2000 = 0x2001.
std::uint16_t sdl_modifiers(const ActiveModifiers& active) {
    // Works on unsigned values, because combining SDL_Keymod enumerators with | gives a number
    // that C++ does not turn back into the enum by itself.
    const auto bit = [](bool on, SDL_Keymod modifier) { return on ? static_cast<unsigned>(modifier) : 0U; };
    const unsigned modifiers = bit(active.shift, KMOD_LSHIFT) | bit(active.control, KMOD_LCTRL) |
                               bit(active.alt, KMOD_LALT) | bit(active.caps_lock, KMOD_CAPS) |
                               bit(active.num_lock, KMOD_NUM);
    // The five bits used all fit in 16 bits, so the narrowing loses nothing.
    return static_cast<std::uint16_t>(modifiers);
}

}  // namespace korvel::platform
