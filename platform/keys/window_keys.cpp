/*
 * Turns an SDL scancode and modifier mask into a Key, the pair of character code and scan code a
 * PC keyboard would report. A press enters at window_key_pressed, which tests for the full-screen
 * toggle, then for Alt with a pad digit, and only then asks window_key_for, where the scancode
 * picks a table entry or a helper. Digits composed under Alt become a key when window_key_released
 * sees Alt go up. The only state kept between calls is the caller's KeyCompose, so presses and
 * releases must be given the same one.
 */
#include "platform/keys/window_keys.h"

#include <array>

#include "platform/keys/pc_scan_codes.h"

namespace korvel::platform {
namespace {

using pc::Modifier;
using pc::Movement;

// A key of the main block: its character, shifted character and, where the
// PC has one, its Ctrl character (0 for none).
struct MainKey {
    SDL_Scancode scancode;
    char plain;
    char shifted;
    // The 0 for "none" makes main_block_key refuse the combination. Ctrl+2, whose real character
    // is 0, therefore can't be described here and is handled in code.
    std::uint8_t control;
};

// The Ctrl values are ASCII control codes, the low five bits of a character: '[' is 0x5B, and 0x5B
// & 0x1F is 27. The 6 and minus keys take theirs from the shifted characters, '^' (0x5E) giving 30
// and '_' (0x5F) giving 31.
constexpr std::array<MainKey, 22> main_keys{{
    {SDL_SCANCODE_1, '1', '!', 0},
    {SDL_SCANCODE_2, '2', '@', 0},
    {SDL_SCANCODE_3, '3', '#', 0},
    {SDL_SCANCODE_4, '4', '$', 0},
    {SDL_SCANCODE_5, '5', '%', 0},
    {SDL_SCANCODE_6, '6', '^', 30},
    {SDL_SCANCODE_7, '7', '&', 0},
    {SDL_SCANCODE_8, '8', '*', 0},
    {SDL_SCANCODE_9, '9', '(', 0},
    {SDL_SCANCODE_0, '0', ')', 0},
    {SDL_SCANCODE_MINUS, '-', '_', 31},
    {SDL_SCANCODE_EQUALS, '=', '+', 0},
    {SDL_SCANCODE_LEFTBRACKET, '[', '{', 27},
    {SDL_SCANCODE_RIGHTBRACKET, ']', '}', 29},
    {SDL_SCANCODE_BACKSLASH, '\\', '|', 28},
    {SDL_SCANCODE_NONUSBACKSLASH, '\\', '|', 28},
    {SDL_SCANCODE_SEMICOLON, ';', ':', 0},
    {SDL_SCANCODE_APOSTROPHE, '\'', '"', 0},
    {SDL_SCANCODE_GRAVE, '`', '~', 0},
    {SDL_SCANCODE_COMMA, ',', '<', 0},
    {SDL_SCANCODE_PERIOD, '.', '>', 0},
    {SDL_SCANCODE_SLASH, '/', '?', 0},
}};

// The cursor and editing keys of the separate block.
struct BlockKey {
    SDL_Scancode scancode;
    Movement movement;
};

constexpr std::array<BlockKey, 10> block_keys{{
    {SDL_SCANCODE_UP, Movement::up},
    {SDL_SCANCODE_DOWN, Movement::down},
    {SDL_SCANCODE_LEFT, Movement::left},
    {SDL_SCANCODE_RIGHT, Movement::right},
    {SDL_SCANCODE_HOME, Movement::home},
    {SDL_SCANCODE_END, Movement::end},
    {SDL_SCANCODE_PAGEUP, Movement::page_up},
    {SDL_SCANCODE_PAGEDOWN, Movement::page_down},
    {SDL_SCANCODE_INSERT, Movement::insert},
    {SDL_SCANCODE_DELETE, Movement::erase},
}};

// The number pad's digit keys and their cursor meanings with NumLock off.
struct PadKey {
    SDL_Scancode scancode;
    char digit;
    Movement movement;
};

// The period shares this table for its cursor meaning but is no digit, so keypad_digit has to skip
// it.
constexpr std::array<PadKey, 11> pad_keys{{
    {SDL_SCANCODE_KP_7, '7', Movement::home},
    {SDL_SCANCODE_KP_8, '8', Movement::up},
    {SDL_SCANCODE_KP_9, '9', Movement::page_up},
    {SDL_SCANCODE_KP_4, '4', Movement::left},
    {SDL_SCANCODE_KP_5, '5', Movement::centre},
    {SDL_SCANCODE_KP_6, '6', Movement::right},
    {SDL_SCANCODE_KP_1, '1', Movement::end},
    {SDL_SCANCODE_KP_2, '2', Movement::down},
    {SDL_SCANCODE_KP_3, '3', Movement::page_down},
    {SDL_SCANCODE_KP_0, '0', Movement::insert},
    {SDL_SCANCODE_KP_PERIOD, '.', Movement::erase},
}};

// Character code given with the separate block's scan codes. The pad's cursor keys give 0 there,
// which lets a reader tell the two Home keys apart.
constexpr std::uint8_t separate_block_prefix = 224;

// Reduces the mask to one modifier, Ctrl before Alt before Shift, so Ctrl+Alt+C counts as Ctrl+C.
// Lock states are ignored here; callers that need Caps Lock or NumLock test the mask themselves.
// KMOD_MODE counts as Alt here, though not in the toggle and composing tests, which look at
// KMOD_ALT alone.
Modifier strongest(std::uint16_t modifiers) {
    if ((modifiers & KMOD_CTRL) != 0) {
        return Modifier::control;
    }
    if ((modifiers & (KMOD_ALT | KMOD_MODE)) != 0) {
        return Modifier::alt;
    }
    if ((modifiers & KMOD_SHIFT) != 0) {
        return Modifier::shift;
    }
    return Modifier::none;
}

// Returns true so that callers can fill the key and report success in one expression. In
// "condition && give(...)" a false condition leaves the key untouched.
bool give(Key& key, std::uint8_t char_code, std::uint8_t scan_code) {
    key = Key{char_code, scan_code};
    return true;
}

// Needs a scancode from A to Z, as window_key_for checks first; SDL numbers them consecutively, so
// the offset gives the letter. For C the offset is 2, and Ctrl+C becomes character 3.
bool letter_key(SDL_Scancode scancode, std::uint16_t modifiers, Key& key) {
    const auto offset = static_cast<std::uint8_t>(scancode - SDL_SCANCODE_A);
    const auto lower = static_cast<std::uint8_t>('a' + offset);
    switch (strongest(modifiers)) {
    case Modifier::control: return give(key, static_cast<std::uint8_t>(offset + 1), 0);
    case Modifier::alt: return give(key, 0, pc::alt_scan(lower));
    case Modifier::shift:
    case Modifier::none: break;
    }
    // Shift and Caps Lock cancel each other: either one alone gives a capital, both together a
    // small letter.
    const bool upper = ((modifiers & KMOD_SHIFT) != 0) != ((modifiers & KMOD_CAPS) != 0);
    return give(key, upper ? static_cast<std::uint8_t>(lower - 'a' + 'A') : lower, 0);
}

bool main_block_key(const MainKey& entry, std::uint16_t modifiers, Key& key) {
    const auto plain = static_cast<std::uint8_t>(entry.plain);
    switch (strongest(modifiers)) {
    case Modifier::control:
        // Must come before the general Ctrl case, which would read this entry's 0 as "no code" and
        // return false.
        if (entry.scancode == SDL_SCANCODE_2) {
            return give(key, 0, 3);  // Ctrl+2 gives character 0
        }
        return entry.control != 0 && give(key, entry.control, 0);
    case Modifier::alt: return give(key, 0, pc::alt_scan(plain));
    case Modifier::shift: return give(key, static_cast<std::uint8_t>(entry.shifted), 0);
    case Modifier::none: break;
    }
    return give(key, plain, 0);
}

// The function key's number, 1 to 12, or 0 for another key, which window_key_for takes as "go on
// looking". SDL numbers F1 to F12 consecutively.
int function_number(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return static_cast<int>(scancode - SDL_SCANCODE_F1) + 1;
    }
    return 0;
}

bool pad_key(const PadKey& entry, std::uint16_t modifiers, Key& key) {
    const Modifier modifier = strongest(modifiers);
    const bool num_lock = (modifiers & KMOD_NUM) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (modifier == Modifier::alt) {
        return false;  // Alt + digits is composed by the window
    }
    // Shift inverts NumLock: a digit comes out when exactly one of them is on. Ctrl skips this
    // test and gives the cursor meaning whatever NumLock says.
    if (modifier != Modifier::control && num_lock != shift) {
        return give(key, static_cast<std::uint8_t>(entry.digit), 0);
    }
    if (modifier == Modifier::control) {
        return give(key, 0, pc::movement_scan(entry.movement, Modifier::control));
    }
    // Shift has already been used up in choosing the cursor meaning, so it isn't passed on: with
    // NumLock on, Shift+7 is a plain Home.
    return give(key, 0, pc::movement_scan(entry.movement, Modifier::none));
}

// Keys with a fixed character: Enter, Esc, Backspace, Tab, space and the
// number pad's operators.
bool special_key(SDL_Scancode scancode, std::uint16_t modifiers, Key& key) {
    const Modifier modifier = strongest(modifiers);
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
        // window_key_pressed turns KMOD_ALT with Return or the pad's Enter into the full-screen
        // toggle before this is asked. From there the Alt case is left to RETURN2 and to
        // KMOD_MODE.
        return modifier == Modifier::control ? give(key, 10, 0)
               : modifier == Modifier::alt   ? give(key, 0, pc::enter_scan)
                                             : give(key, 13, 0);
    case SDL_SCANCODE_ESCAPE: return modifier == Modifier::alt ? give(key, 0, pc::escape_scan) : give(key, 27, 0);
    case SDL_SCANCODE_BACKSPACE:
        return modifier == Modifier::control ? give(key, 127, 0)
               : modifier == Modifier::alt   ? give(key, 0, pc::backspace_scan)
                                             : give(key, 8, 0);
    case SDL_SCANCODE_TAB:
        return modifier == Modifier::control ? give(key, 0, pc::ctrl_tab_scan)
               : modifier == Modifier::alt   ? give(key, 0, pc::alt_tab_scan)
               : modifier == Modifier::shift ? give(key, 0, pc::tab_scan)
                                             : give(key, 9, 0);
    // Space and the pad's operators give the same character under any modifier.
    case SDL_SCANCODE_SPACE: return give(key, ' ', 0);
    case SDL_SCANCODE_KP_DIVIDE: return give(key, '/', 0);
    case SDL_SCANCODE_KP_MULTIPLY: return give(key, '*', 0);
    case SDL_SCANCODE_KP_MINUS: return give(key, '-', 0);
    case SDL_SCANCODE_KP_PLUS: return give(key, '+', 0);
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_CANCEL:
        // Ctrl+Break is the PC's (0, 0); Pause alone gives nothing.
        return modifier == Modifier::control && give(key, 0, 0);
    default: return false;
    }
}

}  // namespace

// No scancode stands in two of these groups, so the order of the lookups doesn't affect the
// result; a key added to a second group would make it matter. The key is written only when the
// result is true.
bool window_key_for(SDL_Scancode scancode, std::uint16_t modifiers, Key& key) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return letter_key(scancode, modifiers, key);
    }
    for (const MainKey& entry : main_keys) {
        if (entry.scancode == scancode) {
            return main_block_key(entry, modifiers, key);
        }
    }
    if (const int number = function_number(scancode); number != 0) {
        return give(key, 0, pc::function_scan(number, strongest(modifiers)));
    }
    for (const BlockKey& entry : block_keys) {
        if (entry.scancode == scancode) {
            const Modifier modifier = strongest(modifiers);
            const std::uint8_t code = pc::movement_scan(entry.movement, modifier);
            // Alt drops the prefix: Up gives (224, code), Alt+Up gives (0, code) with the Alt scan
            // code.
            return give(key, modifier == Modifier::alt ? 0 : separate_block_prefix, code);
        }
    }
    for (const PadKey& entry : pad_keys) {
        if (entry.scancode == scancode) {
            return pad_key(entry, modifiers, key);
        }
    }
    return special_key(scancode, modifiers, key);
}

// Ctrl excludes the toggle, so Ctrl+Alt+Enter goes on as Ctrl+Enter, character 10. Shift doesn't
// exclude it.
bool is_full_screen_toggle(SDL_Scancode scancode, std::uint16_t modifiers) {
    return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && (modifiers & KMOD_ALT) != 0 &&
           (modifiers & KMOD_CTRL) == 0;
}

int keypad_digit(SDL_Scancode scancode) {
    for (const PadKey& entry : pad_keys) {
        if (entry.scancode == scancode && entry.digit != '.') {
            return entry.digit - '0';
        }
    }
    return -1;
}

// The key is filled only when the result is WindowPress::key. Digits must be caught before
// window_key_for, because pad_key refuses anything with Alt.
WindowPress window_key_pressed(KeyCompose& compose, SDL_Scancode scancode, std::uint16_t modifiers, Key& key) {
    if (is_full_screen_toggle(scancode, modifiers)) {
        return WindowPress::full_screen;
    }
    const bool alt_only = (modifiers & KMOD_ALT) != 0 && (modifiers & (KMOD_CTRL | KMOD_SHIFT)) == 0;
    if (const int digit = keypad_digit(scancode); alt_only && digit >= 0) {
        // The first digit replaces whatever an earlier composition left behind. Later ones shift
        // in from the right and the remainder keeps the last three: 1, 2, 3, 4 gives 1234 % 1000 =
        // 234, so a long run of digits can't overflow the int.
        compose.composed = compose.composing ? (compose.composed * 10 + digit) % 1000 : digit;
        compose.composing = true;
        return WindowPress::nothing;
    }
    return window_key_for(scancode, modifiers, key) ? WindowPress::key : WindowPress::nothing;
}

// Either Alt key ends the composition; releasing another key, or Alt with no digits typed, changes
// nothing.
bool window_key_released(KeyCompose& compose, SDL_Scancode scancode, Key& key) {
    if ((scancode != SDL_SCANCODE_LALT && scancode != SDL_SCANCODE_RALT) || !compose.composing) {
        return false;
    }
    compose.composing = false;
    // Codes above 255 wrap round: 321 gives 65, the letter A. For code 0 the key is still
    // overwritten, so the caller must go by the result.
    const auto code = static_cast<std::uint8_t>(compose.composed % 256);
    key = Key{code, 0};
    return code != 0;
}

}  // namespace korvel::platform
