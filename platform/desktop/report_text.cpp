// The fatal report over the picture, as a console shows text: 8 x 16 cells,
// 80 columns by 30 rows.
#include "platform/desktop/presenting.h"
#include "platform/desktop/text_cells.h"

namespace korvel::platform {

void draw_report_text(WindowState& state, int row, int column, std::string_view text) {
    const ChangeRect covered = walk_text_cells(row, column, text, [&state](std::size_t pixel, bool ink) {
        state.text[pixel] = ink ? text_ink : text_background;
    });
    if (covered.width == 0) {
        return;
    }
    if (state.frozen.empty()) {
        // The show has stopped: the picture stays as the window shows it,
        // at the last frame boundary, under the text.
        state.frozen.assign(state.changes.shown.begin(), state.changes.shown.end());
        state.changes.marked = PictureArea{};
    }
    show_again(state.changes, covered.x, covered.y, covered.x + covered.width - 1, covered.y + covered.height - 1);
}

}  // namespace korvel::platform
