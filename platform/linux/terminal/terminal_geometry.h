// Where the picture goes in a terminal's text area: the largest whole scale
// that fits above one spare row (so that nothing ever scrolls) and within the
// largest image the terminal shows, at most a given scale, its top-left
// corner on a cell's, centred; and a changed part of the picture grown to
// whole cells. Pure arithmetic.
#pragma once

#include <vector>

#include "platform/changes/picture_changes.h"

namespace korvel::platform {

struct TerminalCells {
    int columns = 0;
    int rows = 0;
    int cell_width = 0;  // pixels
    int cell_height = 0;
};

// Cells larger than this are no believable answer (and would overflow the
// text area's arithmetic): the size counts as not told.
inline constexpr int most_cell_pixels = 4096;

// Whether the terminal's size in cells and pixels is known and believable.
bool cells_known(const TerminalCells& cells);

struct TerminalPlacement {
    bool fits = false;
    int scale = 0;
    int column = 0;  // the cell of the picture's top-left pixel, counted from 0
    int row = 0;
    int x = 0;  // that pixel's place in the text area
    int y = 0;
};

// What else bounds the scale: the largest image the terminal shows (0 x 0
// when it sets none) and the largest scale wanted.
struct TerminalBounds {
    int graphics_width = 0;
    int graphics_height = 0;
    int most_scale = 0;
};

TerminalPlacement place_in_terminal(const TerminalCells& cells, const TerminalBounds& bounds);

// The rect of the shown (scaled) picture that covers `changed` (picture
// pixels), grown to the cells it touches and cut to the picture. Its
// coordinates are shown pixels from the picture's top-left corner.
ChangeRect grow_to_cells(const ChangeRect& changed, const TerminalCells& cells, const TerminalPlacement& place);

// Joins rects whose bounding rect covers at most `slack` pixels that
// neither covers (overlapping rects always join), until no two do: each
// image sent costs its header and palette, which a few more pixels beat.
void join_near_rects(std::vector<ChangeRect>& rects, int slack);

// Cuts `rect` (on cell bounds, as grow_to_cells gives it) into pieces of
// at most `most_width` x `most_height` pixels, each starting on a cell's
// corner, row by row; appended to `pieces`.
void cut_into_pieces(const ChangeRect& rect, const TerminalCells& cells, int most_width, int most_height,
                     std::vector<ChangeRect>& pieces);

// A piece that ends at the bottom of the shown picture (`shown_height`
// pixels tall), started up to five cells higher where that makes it whole
// sixel bands and keeps it within `most_height`; else as it is. Some
// terminals paint an image's last band whole, below the picture.
ChangeRect whole_bands_at_bottom(const ChangeRect& piece, const TerminalCells& cells, int shown_height,
                                 int most_height);

}  // namespace korvel::platform
