/*
 * Works out where a scaled picture sits in a terminal's text area and which rectangles of it have
 * to be sent again. A placement comes first, since growing a change to cells needs its scale and
 * offset. Grown rects can then be joined where that wastes few pixels, cut to a size limit, and a
 * bottom piece stretched upward to whole sixel bands. The functions share no state: results depend
 * on the arguments and on fixed picture and band sizes.
 */
#include "platform/linux/terminal/terminal_geometry.h"

#include <algorithm>

#include "platform/linux/terminal/sixel_image.h"

namespace korvel::platform {

bool cells_known(const TerminalCells& cells) {
    return cells.columns > 0 && cells.rows > 0 && cells.cell_width > 0 && cells.cell_height > 0 &&
           cells.cell_width <= most_cell_pixels && cells.cell_height <= most_cell_pixels;
}

TerminalPlacement place_in_terminal(const TerminalCells& cells, const TerminalBounds& bounds) {
    TerminalPlacement place;
    // A single row would leave no height once the spare row is taken off, and a cell size of zero
    // would break the divisions below.
    if (!cells_known(cells) || cells.rows <= 1) {
        return place;
    }
    const int width = cells.columns * cells.cell_width;
    const int height = (cells.rows - 1) * cells.cell_height;
    place.scale = std::min(width / picture_width, height / picture_height);
    // The image limit counts only when both sides are given; one side alone is ignored.
    if (bounds.graphics_width > 0 && bounds.graphics_height > 0) {
        place.scale =
            std::min({place.scale, bounds.graphics_width / picture_width, bounds.graphics_height / picture_height});
    }
    if (bounds.most_scale > 0) {
        place.scale = std::min(place.scale, bounds.most_scale);
    }
    if (place.scale < 1) {
        place.scale = 0;
        return place;
    }
    place.fits = true;
    // Halving the spare space and rounding down to a cell can leave the picture slightly left of
    // centre: 205 spare pixels with 10-pixel cells give column 10 and x 100, leaving 105 on the
    // right.
    place.column = (width - picture_width * place.scale) / 2 / cells.cell_width;
    place.row = (height - picture_height * place.scale) / 2 / cells.cell_height;
    place.x = place.column * cells.cell_width;
    place.y = place.row * cells.cell_height;
    return place;
}

// Divides by the cell size unchecked, so the cells must be known. With x 100, scale 2 and 10-pixel
// cells, a change at 3 of width 4 spans 106 to 114, grows to 100 to 120 and comes back as 0 to 20.
ChangeRect grow_to_cells(const ChangeRect& changed, const TerminalCells& cells, const TerminalPlacement& place) {
    // In the text area's pixels, then down and up to cell bounds.
    const int left = place.x + changed.x * place.scale;
    const int top = place.y + changed.y * place.scale;
    const int right = place.x + (changed.x + changed.width) * place.scale;
    const int bottom = place.y + (changed.y + changed.height) * place.scale;
    const int cell_left = left / cells.cell_width * cells.cell_width;
    const int cell_top = top / cells.cell_height * cells.cell_height;
    const int cell_right = (right + cells.cell_width - 1) / cells.cell_width * cells.cell_width;
    const int cell_bottom = (bottom + cells.cell_height - 1) / cells.cell_height * cells.cell_height;
    const int x0 = std::max(cell_left - place.x, 0);
    const int y0 = std::max(cell_top - place.y, 0);
    // The picture's right and bottom edges may fall inside a cell, so a rect there can end off a
    // cell bound.
    const int x1 = std::min(cell_right - place.x, picture_width * place.scale);
    const int y1 = std::min(cell_bottom - place.y, picture_height * place.scale);
    return ChangeRect{x0, y0, x1 - x0, y1 - y0};
}

namespace {

long area(const ChangeRect& rect) { return static_cast<long>(rect.width) * rect.height; }

ChangeRect bounds(const ChangeRect& a, const ChangeRect& b) {
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return ChangeRect{x0, y0, x1 - x0, y1 - y0};
}

long overlap(const ChangeRect& a, const ChangeRect& b) {
    const int width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Both sides are tested because two negative ones would multiply to a positive area.
    return width > 0 && height > 0 ? static_cast<long>(width) * height : 0;
}

}  // namespace

// Two 10 x 10 rects in one row with a gap of 2 have a 22 x 10 bounding rect, 20 pixels more than
// they cover, so they join from a slack of 20. The search restarts after each join, as the larger
// rect may now reach ones already passed; it ends because each join removes a rect.
void join_near_rects(std::vector<ChangeRect>& rects, int slack) {
    bool joined = true;
    while (joined) {
        joined = false;
        for (std::size_t i = 0; i < rects.size() && !joined; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const ChangeRect both = bounds(rects[i], rects[j]);
                const long covered = area(rects[i]) + area(rects[j]) - overlap(rects[i], rects[j]);
                if (overlap(rects[i], rects[j]) > 0 || area(both) - covered <= slack) {
                    rects[i] = both;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                    break;
                }
            }
        }
    }
}

void cut_into_pieces(const ChangeRect& rect, const TerminalCells& cells, int most_width, int most_height,
                     std::vector<ChangeRect>& pieces) {
    // Whole cells a piece, at least one.
    const int step_x = std::max(most_width / std::max(cells.cell_width, 1), 1) * std::max(cells.cell_width, 1);
    // A limit of 100 with 16-pixel cells gives steps of 96. A limit below one cell still gives a
    // whole cell, exceeding the limit but keeping the step above zero so the loops end.
    const int step_y = std::max(most_height / std::max(cells.cell_height, 1), 1) * std::max(cells.cell_height, 1);
    for (int y = rect.y; y < rect.y + rect.height; y += step_y) {
        for (int x = rect.x; x < rect.x + rect.width; x += step_x) {
            pieces.push_back(ChangeRect{x, y, std::min(step_x, rect.x + rect.width - x),
                                        std::min(step_y, rect.y + rect.height - y)});
        }
    }
}

ChangeRect whole_bands_at_bottom(const ChangeRect& piece, const TerminalCells& cells, int shown_height,
                                 int most_height) {
    if (piece.y + piece.height != shown_height || piece.height % sixel_band_height == 0) {
        return piece;
    }
    // A 32-pixel piece with 16-pixel cells and bands of 6 grows by one cell to 48. Remainders
    // repeat after a band's height in cells, so further tries are useless; 12-pixel cells never
    // help here.
    for (int up = 1; up < sixel_band_height; ++up) {
        const int grown = piece.height + up * cells.cell_height;
        // Both limits only get tighter as the piece grows, so the first failure ends the search.
        if (piece.y < up * cells.cell_height || grown > most_height) {
            break;
        }
        if (grown % sixel_band_height == 0) {
            return ChangeRect{piece.x, piece.y - up * cells.cell_height, piece.width, grown};
        }
    }
    return piece;
}

}  // namespace korvel::platform
