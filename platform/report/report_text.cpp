#include "platform/report/report_text.h"

#include <algorithm>

#include "platform/report/report_colours.h"
#include "platform/report/text_cells.h"

namespace korvel::platform {

void draw_text_over(PictureChanges& changes, std::vector<std::uint8_t>& frozen, int row, int column,
                    std::string_view text) {
    if (walk_text_cells(row, column, text, [](std::size_t /*pixel*/, bool /*ink*/) {}).width == 0) {
        return;  // nothing of it falls on the picture
    }
    if (frozen.empty()) {
        // The show has stopped: the picture stays as the display shows it,
        // at the last frame boundary, under the text.
        frozen.resize(changes.shown.size());
        std::ranges::transform(changes.shown, frozen.begin(),
                               [](std::uint8_t value) { return paint_colour(value, false); });
        forget_marks(changes);
    }
    const ChangeRect covered = walk_text_cells(row, column, text, [&frozen](std::size_t pixel, bool ink) {
        frozen[pixel] = ink ? ink_paint : text_black_paint;
    });
    mark_drawn(changes, covered.x, covered.y, covered.x + covered.width - 1, covered.y + covered.height - 1);
}

}  // namespace korvel::platform
