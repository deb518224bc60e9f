// Putting the picture on the window at the cost of what changed: the tiles
// whose pixels differ from what the window shows are found, and only their
// scaled blocks are written and sent (into the window's surface and out to
// the display server, or into the texture that a GPU then draws whole). The
// picture stands letterboxed at a whole scale. Called only inside the
// display watch.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/linux/window/window_state.h"
#include "platform/report/report_text.h"

namespace korvel::platform {

inline constexpr std::uint32_t opaque_black = 0xFF000000U;

// The ARGB colour of a palette entry: each 6-bit level as level x 255 / 63.
std::uint32_t argb_of(Rgb6 entry);

// Sends what changed since the last frame, or the whole window after
// anything that lost its contents; nothing at all when nothing changed.
void present_changes(WindowState& state);
// The window's contents are lost (exposed, resized, a new mode, a lost
// surface): the next present draws it whole.
void present_whole_again(WindowState& state);
// The window has lost what it showed but the picture written for it stands
// (exposed, shown): the next present sends it whole without writing it again.
void send_whole_again(WindowState& state);
// Draws a line of text in 8 x 16 cells over the picture, light grey on
// black, at a 1-based row and column; what falls off the picture is cut.
// The picture stays as last presented: what the show drew since is never
// shown under the text.
inline void draw_report_text(WindowState& state, int row, int column, std::string_view text) {
    draw_text_over(state.changes, state.frozen, row, column, text);
}

}  // namespace korvel::platform
