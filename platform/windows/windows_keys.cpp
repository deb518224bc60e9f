/*
 * Translates what Windows says about the keyboard into SDL's terms: a scan code with its extended
 * flag becomes an SDL_Scancode, and a set of modifiers becomes a KMOD mask. Plain keys are looked
 * up by index in a table built at compile time, extended ones by searching a short list. Two
 * tables are needed because the flag changes the key: 0x1D is the left Ctrl without it and the
 * right Ctrl with it. Neither function keeps any state.
 */
#include "platform/windows/windows_keys.h"

#include <array>

namespace korvel::platform {
namespace {

// The keys of the main block and the number pad by their PC scan code (set
// 1, as Windows passes it): index = scan code.
constexpr std::array<SDL_Scancode, 0x59> plain_keys = [] {
    std::array<SDL_Scancode, 0x59> keys{};
    // Codes not assigned below, such as 0x00, 0x54 and 0x55, stay unknown instead of holding a
    // zero by accident.
    keys.fill(SDL_SCANCODE_UNKNOWN);
    keys[0x01] = SDL_SCANCODE_ESCAPE;
    // In keyboard order, where 0 follows 9: 1 lands on 0x02 and 0 on 0x0B, just before the minus
    // key.
    constexpr std::array<SDL_Scancode, 10> digits{SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                                  SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                                  SDL_SCANCODE_9, SDL_SCANCODE_0};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        keys[0x02 + i] = digits[i];
    }
    keys[0x0C] = SDL_SCANCODE_MINUS;
    keys[0x0D] = SDL_SCANCODE_EQUALS;
    keys[0x0E] = SDL_SCANCODE_BACKSPACE;
    keys[0x0F] = SDL_SCANCODE_TAB;
    constexpr std::array<SDL_Scancode, 10> top_row{SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R,
                                                   SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I,
                                                   SDL_SCANCODE_O, SDL_SCANCODE_P};
    for (std::size_t i = 0; i < top_row.size(); ++i) {
        keys[0x10 + i] = top_row[i];
    }
    keys[0x1A] = SDL_SCANCODE_LEFTBRACKET;
    keys[0x1B] = SDL_SCANCODE_RIGHTBRACKET;
    keys[0x1C] = SDL_SCANCODE_RETURN;
    keys[0x1D] = SDL_SCANCODE_LCTRL;
    // Nine letters from 0x1E, so L falls on 0x26 and the semicolon continues at 0x27.
    constexpr std::array<SDL_Scancode, 9> home_row{SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D,
                                                   SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
                                                   SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L};
    for (std::size_t i = 0; i < home_row.size(); ++i) {
        keys[0x1E + i] = home_row[i];
    }
    keys[0x27] = SDL_SCANCODE_SEMICOLON;
    keys[0x28] = SDL_SCANCODE_APOSTROPHE;
    keys[0x29] = SDL_SCANCODE_GRAVE;
    keys[0x2A] = SDL_SCANCODE_LSHIFT;
    keys[0x2B] = SDL_SCANCODE_BACKSLASH;
    constexpr std::array<SDL_Scancode, 7> bottom_row{SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V,
                                                     SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M};
    for (std::size_t i = 0; i < bottom_row.size(); ++i) {
        keys[0x2C + i] = bottom_row[i];
    }
    keys[0x33] = SDL_SCANCODE_COMMA;
    keys[0x34] = SDL_SCANCODE_PERIOD;
    keys[0x35] = SDL_SCANCODE_SLASH;
    keys[0x36] = SDL_SCANCODE_RSHIFT;
    keys[0x37] = SDL_SCANCODE_KP_MULTIPLY;
    keys[0x38] = SDL_SCANCODE_LALT;
    keys[0x39] = SDL_SCANCODE_SPACE;
    keys[0x3A] = SDL_SCANCODE_CAPSLOCK;
    // F1 to F10 are consecutive in both numberings, 0x3B to 0x44 here. F11 and F12 lie outside
    // that run and are set separately below.
    for (std::size_t i = 0; i < 10; ++i) {
        keys[0x3B + i] = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + static_cast<int>(i));
    }
    keys[0x45] = SDL_SCANCODE_PAUSE;  // Windows passes Pause as 0x45 without the extended flag
    keys[0x46] = SDL_SCANCODE_SCROLLLOCK;
    // The pad row by row from the top, with minus ending the first row and plus the second. The
    // order matters, as position gives the code: 7 is 0x47, 5 is 0x4C and the period 0x53. Most of
    // these codes return in the extended list as the arrows and their neighbours.
    constexpr std::array<SDL_Scancode, 13> pad{
        SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,     SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_4,
        SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_1,     SDL_SCANCODE_KP_2,
        SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD};
    for (std::size_t i = 0; i < pad.size(); ++i) {
        keys[0x47 + i] = pad[i];
    }
    keys[0x56] = SDL_SCANCODE_NONUSBACKSLASH;
    keys[0x57] = SDL_SCANCODE_F11;
    // The last index of the table; a key with a higher code needs a larger array, or the table no
    // longer compiles.
    keys[0x58] = SDL_SCANCODE_F12;
    return keys;
}();

// Extended codes are few and scattered, so they are kept as pairs and not as an indexed table.
struct ExtendedKey {
    std::uint8_t scan_code;
    SDL_Scancode scancode;
};

// The keys Windows marks extended (the PC's E0 prefix).
constexpr std::array<ExtendedKey, 19> extended_keys{{
    {0x1C, SDL_SCANCODE_KP_ENTER},
    {0x1D, SDL_SCANCODE_RCTRL},
    {0x35, SDL_SCANCODE_KP_DIVIDE},
    {0x38, SDL_SCANCODE_RALT},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_CANCEL},  // Ctrl+Break
    {0x47, SDL_SCANCODE_HOME},
    {0x48, SDL_SCANCODE_UP},
    {0x49, SDL_SCANCODE_PAGEUP},
    {0x4B, SDL_SCANCODE_LEFT},
    {0x4D, SDL_SCANCODE_RIGHT},
    {0x4F, SDL_SCANCODE_END},
    {0x50, SDL_SCANCODE_DOWN},
    {0x51, SDL_SCANCODE_PAGEDOWN},
    {0x52, SDL_SCANCODE_INSERT},
    {0x53, SDL_SCANCODE_DELETE},
    {0x5B, SDL_SCANCODE_LGUI},
    {0x5C, SDL_SCANCODE_RGUI},
    {0x5D, SDL_SCANCODE_APPLICATION},
}};

}  // namespace

// Gives the key for a scan code, or SDL_SCANCODE_UNKNOWN when neither table has it, so any value
// may be passed.
SDL_Scancode scancode_of_windows_key(std::uint32_t scan_code, bool extended) {
    if (extended) {
        for (const ExtendedKey& entry : extended_keys) {
            if (entry.scan_code == scan_code) {
                return entry.scancode;
            }
        }
        // Does not fall back to the plain table: an extended 0x2A is unknown, not a left Shift
        // press.
        return SDL_SCANCODE_UNKNOWN;
    }
    // The table ends at 0x58, while a message can carry codes up to 0xFF, hence the range check.
    return scan_code < plain_keys.size() ? plain_keys[scan_code] : SDL_SCANCODE_UNKNOWN;
}

// Left and right keys have separate bits, and the two locks count when switched on, not when held.
// Left Shift with Caps Lock on gives 0x0001 | 0x2000 = 0x2001.
std::uint16_t sdl_modifiers_of(const HeldModifiers& held) {
    unsigned bits = 0;
    bits |= held.left_shift ? static_cast<unsigned>(KMOD_LSHIFT) : 0U;
    bits |= held.right_shift ? static_cast<unsigned>(KMOD_RSHIFT) : 0U;
    bits |= held.left_control ? static_cast<unsigned>(KMOD_LCTRL) : 0U;
    bits |= held.right_control ? static_cast<unsigned>(KMOD_RCTRL) : 0U;
    bits |= held.left_alt ? static_cast<unsigned>(KMOD_LALT) : 0U;
    bits |= held.right_alt ? static_cast<unsigned>(KMOD_RALT) : 0U;
    bits |= held.caps_lock ? static_cast<unsigned>(KMOD_CAPS) : 0U;
    bits |= held.num_lock ? static_cast<unsigned>(KMOD_NUM) : 0U;
    // The bits combined above all lie within the low 16, so narrowing loses nothing.
    return static_cast<std::uint16_t>(bits);
}

}  // namespace korvel::platform
