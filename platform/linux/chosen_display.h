// Where the picture goes: the one display open_picture chose, recorded once.
// Every call that reaches a display afterwards goes to this one alone.
#pragma once

#include <cstdint>

namespace korvel::platform {

enum class ChosenDisplay : std::uint8_t {
    none,          // no picture open (before open_picture, after close_picture)
    window,        // the program's own SDL window (window/)
    wayland,       // the program's own Wayland window (wayland/)
    terminal,      // sixel or kitty graphics on standard output (terminal/)
    given_window,  // a window a screen locker gave (given_window/)
};

// The display now open; safe to read in a signal handler.
ChosenDisplay chosen_display();

}  // namespace korvel::platform
