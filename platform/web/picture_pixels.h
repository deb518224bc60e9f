// The picture as the canvas takes it: four bytes a pixel (red, green, blue,
// alpha), converted from colour indices through the palette only where the
// picture changed, and the report's text in 8 x 16 cells. Pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/changes/picture_changes.h"
#include "platform/platform.h"

namespace korvel::platform {

inline constexpr std::size_t rgba_size = static_cast<std::size_t>(picture_width) * picture_height * 4;
using RgbaPicture = std::array<std::uint8_t, rgba_size>;

// Converts the pixels inside `rect` from colour indices to RGBA.
void convert_rect(RgbaPicture& rgba, const std::uint8_t* pixels, const Rgb6* palette, const ChangeRect& rect);

// Draws a line of text light grey on black in 8 x 16 cells at a 1-based row
// and column, as the console writes; what falls off the picture is cut.
// Returns the rectangle drawn on (zero width when nothing was).
ChangeRect draw_text_cells(RgbaPicture& rgba, int row, int column, std::string_view text);

}  // namespace korvel::platform
