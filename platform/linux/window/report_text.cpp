// The fatal report over the picture, as a console shows text: 8 x 16 cells,
// 80 columns by 30 rows.
#include <algorithm>

#include "platform/linux/window/presenting.h"
#include "platform/report/text_cells.h"

namespace korvel::platform {

void draw_report_text(WindowState& state, int row, int column, std::string_view text) {
    if (walk_text_cells(row, column, text, [](std::size_t /*pixel*/, bool /*ink*/) {}).width == 0) {
        return;  // nothing of it falls on the picture
    }
    if (state.frozen.empty()) {
        // The show has stopped: the picture stays as the window shows it,
        // at the last frame boundary, under the text.
        state.frozen.resize(state.changes.shown.size());
        std::ranges::transform(state.changes.shown, state.frozen.begin(),
                               [](std::uint8_t value) { return paint_colour(value, false); });
        forget_marks(state.changes);
    }
    const ChangeRect covered = walk_text_cells(row, column, text, [&state](std::size_t pixel, bool ink) {
        state.frozen[pixel] = ink ? ink_paint : text_black_paint;
    });
    mark_drawn(state.changes, covered.x, covered.y, covered.x + covered.width - 1, covered.y + covered.height - 1);
}

}  // namespace korvel::platform
