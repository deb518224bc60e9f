// Text over the picture as a console shows it: 8 x 16 cells, 80 columns by
// 30 rows, counted from 1.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/changes/picture_changes.h"
#include "platform/platform.h"
#include "platform/report/report_font.h"

namespace korvel::platform {

inline constexpr int text_columns = picture_width / glyph_width;

// Walks the pixels of `text` written from cell (row, column), cut to the
// cells: visit(pixel index, ink) for each. Returns the rect covered (empty
// when nothing of the text falls on the cells).
template <typename Visit>
ChangeRect walk_text_cells(int row, int column, std::string_view text, Visit visit) {
    const int top = (row - 1) * glyph_height;
    if (row < 1 || top + glyph_height > picture_height || column < 1 || column > text_columns) {
        return ChangeRect{0, 0, 0, 0};
    }
    const int shown = std::min(static_cast<int>(text.size()), text_columns - (column - 1));
    if (shown <= 0) {
        return ChangeRect{0, 0, 0, 0};
    }
    const int left = (column - 1) * glyph_width;
    for (int i = 0; i < shown; ++i) {
        const Glyph& glyph = glyph_for(text[static_cast<std::size_t>(i)]);
        for (int y = 0; y < glyph_height; ++y) {
            const auto bits = glyph[static_cast<std::size_t>(y)];
            const auto row_at = static_cast<std::size_t>(top + y) * picture_width;
            for (int x = 0; x < glyph_width; ++x) {
                visit(row_at + static_cast<std::size_t>(left + i * glyph_width + x), ((bits >> (7 - x)) & 1U) != 0);
            }
        }
    }
    return ChangeRect{left, top, shown * glyph_width, glyph_height};
}

}  // namespace korvel::platform
