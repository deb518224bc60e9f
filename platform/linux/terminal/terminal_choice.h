// Which graphics a terminal gets, and where, from what it answered: the
// kitty protocol (when it applies edits) or sixel (as the command line
// asks, else kitty first), the largest sixel image it shows, its size; or,
// when it cannot show the picture, the one line that says what is missing.
// Pure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/command_line.h"
#include "platform/linux/terminal/terminal_geometry.h"

namespace korvel::platform {

// The largest scale a terminal gets, whatever its size: each frame's bytes
// and the picture's memory stay reasonable.
inline constexpr int most_terminal_scale = 4;
// The largest sixel image of a terminal that does not tell its own (xterm's
// default, beyond which xterm drops an image whole): the picture is sent to
// such a terminal in pieces no larger, at the scale its room holds.
inline constexpr int assumed_graphics_width = 1000;
inline constexpr int assumed_graphics_height = 1000;

enum class Graphics : std::uint8_t { none, sixel, kitty };

struct TerminalFindings {
    bool sixel = false;      // sixel is among the device attributes
    bool kitty = false;      // the kitty graphics query and an edit were answered OK
    bool in_tmux = false;    // under tmux, which passes no graphics through
    bool in_screen = false;  // under GNU screen, which passes none either
    // The kitty query was answered OK, an edit not: only a first picture
    // would show.
    bool kitty_without_edits = false;
    int graphics_width = 0;  // the largest sixel image, when told
    int graphics_height = 0;
    TerminalCells cells;
};

struct TerminalChoice {
    Graphics graphics = Graphics::none;
    TerminalPlacement place;
    // One line without the program's name: without graphics or room, what
    // is missing; with graphics other than those asked for, why.
    std::string missing;
    // The largest sixel image to send: the picture goes in pieces no larger.
    int piece_width = 0;
    int piece_height = 0;
};

TerminalChoice choose_terminal_graphics(const TerminalFindings& findings, TerminalProtocol wanted, int most_scale);

}  // namespace korvel::platform
