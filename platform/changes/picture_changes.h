// Which parts of the picture differ from what a display shows. Drawing marks
// the tiles it may have touched; at each frame the marked tiles are
// compared with a copy of what was last shown, and only those holding a
// pixel of another colour come out, as runs of tiles (or as the changed
// pixels themselves). A figure that crosses the whole screen but changes a
// few pixels gives a few small runs.
// Portable: every display (window, terminal, page) builds on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace korvel::platform {

// A rectangle of the picture, in pixels: left, top, width, height.
struct ChangeRect {
    int x;
    int y;
    int width;
    int height;
};

inline constexpr std::size_t change_tile_count = static_cast<std::size_t>(change_tiles_across) * change_tiles_down;

struct PictureChanges {
    std::array<std::uint8_t, static_cast<std::size_t>(picture_width) * picture_height> shown{};
    // The tiles drawn on since the last collect, one byte a tile (1 when
    // marked), rows of tiles top to bottom: what drawn_tiles gives drawing.
    std::array<std::uint8_t, change_tile_count> marked{};
    bool whole = true;              // the display must be given the whole picture
    std::vector<ChangeRect> rects;  // what the last collect found
};

// Drawing may have changed [x0, x1] x [y0, y1] (inclusive, clipped).
void mark_drawn(PictureChanges& changes, int x0, int y0, int x1, int y1);
// What was drawn since the last collect is of no interest (the display
// shows a picture of its own now).
void forget_marks(PictureChanges& changes);
// The display has lost what it showed (a new surface, a resize, an expose):
// the next collect gives the whole picture.
void show_whole_again(PictureChanges& changes);
// Finds what differs between `pixels` and what is shown, takes it as shown,
// and leaves it in `changes.rects`: runs of changed tiles, one rect a run,
// runs of the same columns in consecutive tile rows joined. After
// show_whole_again, one rect of the whole picture. With more than
// `most_rects` runs, one rect around all of them. True when anything changed.
bool collect_changes(PictureChanges& changes, const std::uint8_t* pixels, std::size_t most_rects);

// A run of pixels along one row that all take the same value.
struct ChangeRun {
    std::int16_t x;
    std::int16_t y;
    std::int16_t length;
    std::uint8_t value;
};

// As collect_changes, but gives the changed pixels themselves, not the
// tiles around them: each run along a row of pixels that differ from what
// is shown and take one value, in `runs`. After show_whole_again, every
// pixel of the picture, in runs of one value. True when anything changed.
bool collect_runs(PictureChanges& changes, const std::uint8_t* pixels, std::vector<ChangeRun>& runs);

}  // namespace korvel::platform
