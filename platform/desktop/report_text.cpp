// The fatal report over the picture, as a console shows text: 8 x 16 cells,
// 80 columns by 30 rows.
#include <algorithm>

#include "platform/desktop/presenting.h"
#include "platform/desktop/report_font.h"

namespace korvel::platform {
namespace {

constexpr int columns = picture_width / glyph_width;

}  // namespace

void draw_report_text(WindowState& state, int row, int column, std::string_view text) {
    const int top = (row - 1) * glyph_height;
    if (row < 1 || top + glyph_height > picture_height || column < 1 || column > columns) {
        return;
    }
    const int shown = std::min(static_cast<int>(text.size()), columns - (column - 1));
    if (shown <= 0) {
        return;
    }
    if (state.frozen.empty()) {
        // The show has stopped: the picture stays as the window shows it,
        // at the last frame boundary, under the text.
        state.frozen.assign(state.changes.shown.begin(), state.changes.shown.end());
        state.changes.marked = PictureArea{};
    }
    const int left = (column - 1) * glyph_width;
    for (int i = 0; i < shown; ++i) {
        const Glyph& glyph = glyph_for(text[static_cast<std::size_t>(i)]);
        for (int y = 0; y < glyph_height; ++y) {
            const auto bits = glyph[static_cast<std::size_t>(y)];
            const auto row_at = static_cast<std::size_t>(top + y) * picture_width;
            for (int x = 0; x < glyph_width; ++x) {
                const bool set = ((bits >> (7 - x)) & 1U) != 0;
                state.text[row_at + static_cast<std::size_t>(left + i * glyph_width + x)] =
                    set ? text_ink : text_background;
            }
        }
    }
    show_again(state.changes, left, top, left + shown * glyph_width - 1, top + glyph_height - 1);
}

}  // namespace korvel::platform
