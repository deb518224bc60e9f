// The picture in the terminal on standard output, for terminals that show
// sixel or kitty graphics: asked for at start, entered on the alternate
// screen, fed only what changed (as far as the terminal keeps up), and left
// on every way out.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace korvel::platform {

// Asks the terminal (at most 200 ms) whether and how it shows graphics and
// how large it is; when it can show the whole picture, enters it and
// returns true. Needs standard input and output on the terminal, quiet.
bool open_terminal_display(const std::uint8_t* pixels, const Rgb6* palette);
// The terminal hung up or could not be written to.
bool terminal_display_lost();

void mark_terminal_changed(int x0, int y0, int x1, int y1);
// The terminal display's tile marks, for drawing to set (see drawn_tiles).
std::uint8_t* terminal_drawn_tiles();
// At a frame boundary: sends what changed since the terminal's last
// picture, unless the terminal is behind (then the changes wait and merge).
void present_terminal_frame();
// One line of the report as terminal text over the picture, at a 1-based
// row and column of the picture's 8 x 16 text grid.
void show_terminal_text(int row, int column, std::string_view text);
// Standard output meant for the terminal while the picture covers it (the
// report): written out once the terminal is given back.
void keep_for_after(std::string_view bytes);
// Removes the picture, leaves the alternate screen, shows the cursor and
// writes what was kept; typed keys nobody took go back to the terminal.
void close_terminal_display();

// From the stop signal's handler: gives the screen back at once. Once the
// process is continued, or the terminal resized, the next frame shows the
// whole picture again.
void suspend_terminal_display();

}  // namespace korvel::platform
