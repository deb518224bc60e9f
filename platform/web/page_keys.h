// The PC key for a key pressed on the page: KeyboardEvent.code names the
// key's place on a US keyboard, which is the USB usage the window's table
// is keyed by, so the page gives exactly the window's character and scan
// codes. Pure, testable under Node.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace korvel::platform {

// The modifier state of a key event, as the page reads it.
enum PageModifier : std::uint32_t {
    page_shift = 1U << 0U,
    page_control = 1U << 1U,
    page_alt = 1U << 2U,
    page_alt_graph = 1U << 3U,
    page_caps_lock = 1U << 4U,
    page_num_lock = 1U << 5U,
    page_meta = 1U << 6U,  // the Super or Command key, which the PC has not
};

// False for keys that give the PC nothing (modifiers alone, keys the PC has
// no code for, codes the page does not know).
bool page_key_for(std::string_view code, std::uint32_t modifiers, Key& key);

// Alt+Enter: the page's own key for full screen, never a key for the show.
bool is_page_full_screen_toggle(std::string_view code, std::uint32_t modifiers);

// The browser's and the system's own keys, left to them and never a key for
// the show: reload (F5, Ctrl+R), the address bar (Ctrl+L, Alt+D, F6), full
// screen (F11, Escape), moving between the page's controls (Tab), tabs and
// windows (Ctrl+T, Ctrl+N, Ctrl+W, Ctrl+Tab, Ctrl+Page Up and Down, Ctrl or
// Alt with a digit, Alt+F4, Ctrl+Q), and anything with Super or Command.
bool is_browser_key(std::string_view code, std::uint32_t modifiers);

}  // namespace korvel::platform
