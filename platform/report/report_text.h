// The fatal report over any display's picture, as a console shows text:
// 8 x 16 cells, 80 columns by 30 rows, light grey on black.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/changes/picture_changes.h"

namespace korvel::platform {

// Draws a line of text at a 1-based row and column; what falls off the
// picture is cut. `frozen` takes the picture as `changes` shows it the first
// time (so what the show draws since is never shown under the text), then
// the text in the report's colours; the cells are marked.
void draw_text_over(PictureChanges& changes, std::vector<std::uint8_t>& frozen, int row, int column,
                    std::string_view text);

}  // namespace korvel::platform
