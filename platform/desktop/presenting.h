// Putting the picture on the window: colour indices become ARGB through the
// palette, only the changed area is uploaded, and the texture is drawn
// letterboxed at a whole scale. Called only inside the display watch.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/desktop/window_state.h"

namespace korvel::platform {

inline constexpr std::uint32_t opaque_black = 0xFF000000U;

// The ARGB colour of a palette entry: each 6-bit level as level x 255 / 63.
std::uint32_t argb_of(Rgb6 entry);

// Converts and uploads the changed area, once, and asks for a redraw.
void upload_changes(WindowState& state);
// Draws and presents the window when anything asks for it.
void render_frame(WindowState& state);
// Draws a line of text in 8 x 16 cells into the texture, light grey on
// black, at a 1-based row and column; what falls off the picture is cut.
void draw_report_text(WindowState& state, int row, int column, std::string_view text);

}  // namespace korvel::platform
