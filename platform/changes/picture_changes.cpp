#include "platform/changes/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace korvel::platform {
namespace {

constexpr std::size_t row_bytes = picture_width;
static_assert(change_tile_size == 8, "a tile row is compared as one 64-bit word");

std::uint64_t word_at(const std::uint8_t* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Compares one tile with what is shown, and takes it as shown if it differs.
bool take_tile(std::uint8_t* shown, const std::uint8_t* pixels, int tile_x, int tile_y) {
    const std::size_t first = static_cast<std::size_t>(tile_y) * change_tile_size * row_bytes +
                              static_cast<std::size_t>(tile_x) * change_tile_size;
    std::uint64_t differs = 0;
    for (std::size_t row = 0; row < change_tile_size; ++row) {
        const std::size_t at = first + row * row_bytes;
        differs |= word_at(pixels + at) ^ word_at(shown + at);
    }
    if (differs == 0) {
        return false;
    }
    for (std::size_t row = 0; row < change_tile_size; ++row) {
        const std::size_t at = first + row * row_bytes;
        std::memcpy(shown + at, pixels + at, change_tile_size);
    }
    return true;
}

// Whether any pixel of tile row `tile_y` in the tiles [first, last] differs:
// a figure's tiles have mostly kept their colours, and whole rows compare
// faster than tile by tile.
bool tiles_differ(const std::uint8_t* shown, const std::uint8_t* pixels, int first, int last, int tile_y) {
    const auto left = static_cast<std::size_t>(first) * change_tile_size;
    const auto right = static_cast<std::size_t>(last + 1) * change_tile_size;
    const std::size_t top = static_cast<std::size_t>(tile_y) * change_tile_size * row_bytes;
    for (std::size_t row = 0; row < change_tile_size; ++row) {
        const std::size_t at = top + row * row_bytes + left;
        if (std::memcmp(shown + at, pixels + at, right - left) != 0) {
            return true;
        }
    }
    return false;
}

std::uint8_t* marks_of_row(PictureChanges& changes, int tile_y) {
    return changes.marked.data() + static_cast<std::size_t>(tile_y) * change_tiles_across;
}

// Whether a row of tiles holds a mark, eight tiles at a time: most rows of a
// frame hold none.
static_assert(change_tiles_across % 8 == 0, "a row of marks is read as whole words");
bool row_marked(const std::uint8_t* marks) {
    std::uint64_t any = 0;
    for (int tile_x = 0; tile_x < change_tiles_across; tile_x += 8) {
        any |= word_at(marks + tile_x);
    }
    return any != 0;
}

// Adds the run of tiles [first, last] of tile row `tile_y`, joining it to a
// run of the same columns that ends in the row above (one of the first
// `row_start` rects, those of earlier rows).
void add_run(std::vector<ChangeRect>& rects, std::size_t row_start, int first, int last, int tile_y) {
    const ChangeRect run{first * change_tile_size, tile_y * change_tile_size, (last - first + 1) * change_tile_size,
                         change_tile_size};
    for (std::size_t i = row_start; i-- > 0;) {
        ChangeRect& above = rects[i];
        if (above.x == run.x && above.width == run.width && above.y + above.height == run.y) {
            above.height += change_tile_size;
            return;
        }
    }
    rects.push_back(run);
}

// Adds the runs of one value among the pixels [first, end) of row `y` that
// differ from `shown`, and takes them as shown.
void add_row_runs(std::vector<ChangeRun>& runs, const std::uint8_t* pixels, std::uint8_t* shown, int y, int first,
                  int end) {
    const std::size_t row = static_cast<std::size_t>(y) * row_bytes;
    int run_end = -1;  // the pixel after the last run of this row
    for (int x = first; x < end;) {
        const std::size_t at = row + static_cast<std::size_t>(x);
        // Eight pixels at a time while nothing differs.
        if (x % 8 == 0 && x + 8 <= end && word_at(pixels + at) == word_at(shown + at)) {
            x += 8;
            continue;
        }
        const std::uint8_t value = pixels[at];
        if (value != shown[at]) {
            if (run_end == x && runs.back().value == value) {
                ++runs.back().length;
            } else {
                runs.push_back(ChangeRun{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, value});
            }
            run_end = x + 1;
            shown[at] = value;
        }
        ++x;
    }
}

void add_whole_row_runs(std::vector<ChangeRun>& runs, const std::uint8_t* pixels, int y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * row_bytes;
    for (int x = 0; x < picture_width;) {
        const int first = x;
        const std::uint8_t value = row[x];
        for (++x; x < picture_width && row[x] == value; ++x) {
        }
        runs.push_back(ChangeRun{static_cast<std::int16_t>(first), static_cast<std::int16_t>(y),
                                 static_cast<std::int16_t>(x - first), value});
    }
}

}  // namespace

void mark_drawn(PictureChanges& changes, int x0, int y0, int x1, int y1) {
    PictureArea area;
    add_to_area(area, x0, y0, x1, y1);
    if (!area.any) {
        return;
    }
    const int first = area.x0 / change_tile_size;
    const int last = area.x1 / change_tile_size;
    const int top = area.y0 / change_tile_size;
    const int bottom = area.y1 / change_tile_size;
    for (int tile_y = top; tile_y <= bottom; ++tile_y) {
        std::fill_n(marks_of_row(changes, tile_y) + first, last - first + 1, std::uint8_t{1});
    }
}

void forget_marks(PictureChanges& changes) { changes.marked.fill(0); }

void show_whole_again(PictureChanges& changes) { changes.whole = true; }

bool collect_changes(PictureChanges& changes, const std::uint8_t* pixels, std::size_t most_rects) {
    changes.rects.clear();
    if (changes.whole) {
        std::memcpy(changes.shown.data(), pixels, changes.shown.size());
        changes.whole = false;
        forget_marks(changes);
        changes.rects.push_back(ChangeRect{0, 0, picture_width, picture_height});
        return true;
    }
    int left = change_tiles_across;
    int top = change_tiles_down;
    int right = -1;
    int bottom = -1;
    std::size_t runs = 0;
    for (int tile_y = 0; tile_y < change_tiles_down; ++tile_y) {
        std::uint8_t* marks = marks_of_row(changes, tile_y);
        if (!row_marked(marks)) {
            continue;
        }
        // Runs of rows before this one end at or above it; only those of the
        // row above can be joined, and they start after `previous_rows`.
        const std::size_t previous_rows = changes.rects.size();
        int run_first = -1;
        for (int tile_x = 0; tile_x <= change_tiles_across; ++tile_x) {
            const bool changed = tile_x < change_tiles_across && marks[tile_x] != 0 &&
                                 take_tile(changes.shown.data(), pixels, tile_x, tile_y);
            if (changed) {
                run_first = run_first < 0 ? tile_x : run_first;
                left = std::min(left, tile_x);
                right = std::max(right, tile_x);
                top = std::min(top, tile_y);
                bottom = std::max(bottom, tile_y);
                continue;
            }
            if (run_first >= 0) {
                ++runs;
                if (changes.rects.size() <= most_rects) {
                    add_run(changes.rects, previous_rows, run_first, tile_x - 1, tile_y);
                }
                run_first = -1;
            }
        }
        std::fill_n(marks, change_tiles_across, std::uint8_t{0});
    }
    if (runs == 0) {
        return false;
    }
    if (changes.rects.size() > most_rects) {
        changes.rects.assign(
            1, ChangeRect{left * change_tile_size, top * change_tile_size, (right - left + 1) * change_tile_size,
                          (bottom - top + 1) * change_tile_size});
    }
    return true;
}

bool collect_runs(PictureChanges& changes, const std::uint8_t* pixels, std::vector<ChangeRun>& runs) {
    runs.clear();
    if (changes.whole) {
        std::memcpy(changes.shown.data(), pixels, changes.shown.size());
        changes.whole = false;
        forget_marks(changes);
        for (int y = 0; y < picture_height; ++y) {
            add_whole_row_runs(runs, pixels, y);
        }
        return true;
    }
    for (int tile_y = 0; tile_y < change_tiles_down; ++tile_y) {
        std::uint8_t* marks = marks_of_row(changes, tile_y);
        if (!row_marked(marks)) {
            continue;
        }
        for (int first = 0; first < change_tiles_across;) {
            if (marks[first] == 0) {
                ++first;
                continue;
            }
            int last = first;
            while (last + 1 < change_tiles_across && marks[last + 1] != 0) {
                ++last;
            }
            if (tiles_differ(changes.shown.data(), pixels, first, last, tile_y)) {
                for (int y = tile_y * change_tile_size; y < (tile_y + 1) * change_tile_size; ++y) {
                    add_row_runs(runs, pixels, changes.shown.data(), y, first * change_tile_size,
                                 (last + 1) * change_tile_size);
                }
            }
            first = last + 1;
        }
        std::fill_n(marks, change_tiles_across, std::uint8_t{0});
    }
    return !runs.empty();
}

}  // namespace korvel::platform
