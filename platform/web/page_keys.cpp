/*
 * Translates a browser key code into an SDL scancode and the page's modifier bits into SDL's, so
 * that the window's key functions can answer for the page too. The public functions share one
 * lookup, in which an unlisted code becomes SDL_SCANCODE_UNKNOWN. Nothing is remembered between
 * calls. When a key arrives, korvel_key_pressed asks is_browser_key first, then the full screen
 * toggle, then page_key_for, so a key left to the browser never reaches the queue.
 */
#include "platform/web/page_keys.h"

#include <array>

#include "platform/keys/window_keys.h"

namespace korvel::platform {
namespace {

// The code is a view of a string literal, so an entry owns nothing and the table can be constexpr.
struct CodeEntry {
    std::string_view code;
    SDL_Scancode usage;
};

// KeyboardEvent.code for every key the window's table knows (the letters
// and F keys are found by their number).
constexpr std::array<CodeEntry, 54> code_entries{{
    {"Digit1", SDL_SCANCODE_1},
    {"Digit2", SDL_SCANCODE_2},
    {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4},
    {"Digit5", SDL_SCANCODE_5},
    {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7},
    {"Digit8", SDL_SCANCODE_8},
    {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"Enter", SDL_SCANCODE_RETURN},
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"Space", SDL_SCANCODE_SPACE},
    {"Pause", SDL_SCANCODE_PAUSE},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"Home", SDL_SCANCODE_HOME},
    {"End", SDL_SCANCODE_END},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"Numpad9", SDL_SCANCODE_KP_9},
}};

// The usage of a code, or SDL_SCANCODE_UNKNOWN.
SDL_Scancode usage_of(std::string_view code) {
    // The length is tested first, so code[3] is in range. SDL numbers the letters in a row: "KeyC"
    // gives SDL_SCANCODE_A + 2, which is SDL_SCANCODE_C.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code[3] - 'A'));
    }
    // At most two characters follow the F, so the number stays below 100 and cannot overflow. A
    // bare "F" goes on to the table and ends as unknown.
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int number = 0;
        for (const char digit : code.substr(1)) {
            if (digit < '0' || digit > '9') {
                return SDL_SCANCODE_UNKNOWN;
            }
            number = number * 10 + (digit - '0');
        }
        // "F12" gives SDL_SCANCODE_F1 + 11, while "F0" and "F13" are unknown. The limit of 12
        // matters because SDL's F13 does not follow F12.
        return number >= 1 && number <= 12 ? static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + number - 1)
                                           : SDL_SCANCODE_UNKNOWN;
    }
    for (const CodeEntry& entry : code_entries) {
        if (entry.code == code) {
            return entry.usage;
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

// The page's bits do not tell left from right, so the left-hand SDL bit stands for either side.
// page_meta has no counterpart here and is dropped; is_browser_key deals with it.
std::uint16_t window_modifiers(std::uint32_t modifiers) {
    std::uint32_t result = KMOD_NONE;
    result |= (modifiers & page_shift) != 0 ? KMOD_LSHIFT : 0U;
    result |= (modifiers & page_control) != 0 ? KMOD_LCTRL : 0U;
    result |= (modifiers & page_alt) != 0 ? KMOD_LALT : 0U;
    result |= (modifiers & page_alt_graph) != 0 ? KMOD_MODE : 0U;
    result |= (modifiers & page_caps_lock) != 0 ? KMOD_CAPS : 0U;
    result |= (modifiers & page_num_lock) != 0 ? KMOD_NUM : 0U;
    return static_cast<std::uint16_t>(result);
}

}  // namespace

bool page_key_for(std::string_view code, std::uint32_t modifiers, Key& key) {
    const SDL_Scancode usage = usage_of(code);
    // The test for an unknown code comes first, so window_key_for is not asked about it and the
    // key is left as it was.
    return usage != SDL_SCANCODE_UNKNOWN && window_key_for(usage, window_modifiers(modifiers), key);
}

bool is_page_full_screen_toggle(std::string_view code, std::uint32_t modifiers) {
    const SDL_Scancode usage = usage_of(code);
    return usage != SDL_SCANCODE_UNKNOWN && is_full_screen_toggle(usage, window_modifiers(modifiers));
}

bool is_browser_key(std::string_view code, std::uint32_t modifiers) {
    // Tested before the lookup, so a combination with this modifier is left to the browser even
    // when its code is not in the table.
    if ((modifiers & page_meta) != 0) {
        return true;
    }
    const SDL_Scancode usage = usage_of(code);
    switch (usage) {
    // These are left to the browser whatever the modifiers, so Shift+Tab and Ctrl+Tab need no
    // cases of their own.
    case SDL_SCANCODE_TAB:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_F5:
    case SDL_SCANCODE_F6:
    case SDL_SCANCODE_F11: return true;
    default: break;
    }
    const bool control = (modifiers & page_control) != 0;
    const bool alt = (modifiers & page_alt) != 0;
    // Ctrl and Alt together, or AltGr, type characters on many layouts.
    if (control == alt || (modifiers & page_alt_graph) != 0) {
        // Equality also holds when neither is down, so a plain letter or digit leaves here.
        return false;
    }
    // From here exactly one of Ctrl and Alt is down, so this test serves both.
    if ((usage >= SDL_SCANCODE_1 && usage <= SDL_SCANCODE_9) || usage == SDL_SCANCODE_F4) {
        return true;
    }
    if (alt) {
        return usage == SDL_SCANCODE_D;
    }
    // Only Ctrl without Alt gets this far. Shift is not looked at, so Ctrl+Shift+T is treated as
    // Ctrl+T.
    switch (usage) {
    case SDL_SCANCODE_R:
    case SDL_SCANCODE_L:
    case SDL_SCANCODE_T:
    case SDL_SCANCODE_N:
    case SDL_SCANCODE_W:
    case SDL_SCANCODE_Q:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN: return true;
    default: return false;
    }
}

}  // namespace korvel::platform
