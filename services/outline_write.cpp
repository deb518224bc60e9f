// Writes an outline into the picture: chooses how each figure is walked,
// cuts a figure that the screen's edges cross into stretches, and marks the
// tiles its points fall in; the loops that write the points of a stretch
// are in outline_loops.h.
//
// A figure whose box lies wholly on the screen is walked once and its eight
// points a step are written untested. Any other figure has its walk cut
// into stretches at the steps where one of its eight mirrored arcs comes
// onto the screen or leaves it; each stretch is walked once, writing only
// the arcs that are on the screen all along it, and stretches with none are
// jumped over, so that the cost follows the pixels that land. Every path
// walks up to the step before the walk's last, whose point (where the walk
// may take one last step down) write_last_point writes.
//
// Where a display compares the picture tile by tile, the walk also marks
// the tiles its points fall in, a block of steps at a time, from the points
// it walks; skipped stretches mark nothing. Elsewhere (the recorder, the
// tests) it marks nothing as it goes, and the platform is told the
// figure's box once.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "services/ellipse.h"
#include "services/outline_clip.h"
#include "services/outline_loops.h"
#include "services/outline_walk.h"
#include "services/outline_walker.h"

namespace korvel {
namespace {

// A figure's eight arcs touch some 5.7 R lines of the picture, more than the
// first level of the cache holds (768 lines of 64 bytes on the machines the
// figures were measured on) from about this radius; below it, walking
// backwards gains nothing and costs a closed form.
constexpr int radius_beyond_first_cache = 128;

// Whether a stretch of the arcs of `arcs` is walked backwards. A wipe
// draws figure after figure of radii one apart over much the same pixels,
// more of them than the first level of the cache holds: walking the
// figures of odd radius from their last step back to their first comes
// first to the pixels the figure before came to last, while they are still
// held. Only the sets of all arcs and of the four from u or from v have
// loops that walk backwards (the stretches of four arcs alone come only
// from radii of 240 and more: the arcs left out must lie past two opposite
// edges); the marking walk goes forwards only.
template <ScaledAxis axis>
bool walks_backwards(const Outline& outline, bool marking, ArcSet arcs) {
    return !marking && outline.radius % 2 != 0 && outline.radius > radius_beyond_first_cache &&
           has_backward_loop<axis>(arcs);
}

Figure figure_in(std::uint8_t* pixels, const Outline& outline) {
    return Figure{pixels + std::ptrdiff_t{outline.centre_y} * row + outline.centre_x, outline.colour, outline.fraction};
}

// The tile marks of a display, as drawn_tiles gives them (or null).
using TileMarks = std::uint8_t*;

static_assert(platform::change_tile_size == 8, "a pixel's tile is its coordinates shifted by 3");
constexpr int tile_shift = 3;
constexpr int tiles_across = platform::change_tiles_across;

void put_if_on_screen(std::uint8_t* pixels, TileMarks tiles, std::ptrdiff_t x, std::ptrdiff_t y, std::uint8_t colour) {
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) {
        pixels[y * screen_width + x] = colour;
        if (tiles != nullptr) {
            tiles[(y >> tile_shift) * tiles_across + (x >> tile_shift)] = 1;
        }
    }
}

// The eight points of one step, each tested (and marked, with tiles).
template <ScaledAxis axis>
void put_eight_tested(std::uint8_t* pixels, TileMarks tiles, const Outline& outline, const WalkPoint& point) {
    const Walker<axis, false> walker = walker_at<axis, false>(outline.fraction, point);
    const std::ptrdiff_t x_u = x_of_u(walker);
    const std::ptrdiff_t x_v = x_of_v(walker);
    const std::ptrdiff_t y_u = y_of_u(walker);
    const std::ptrdiff_t y_v = y_of_v(walker);
    const std::ptrdiff_t cx = outline.centre_x;
    const std::ptrdiff_t cy = outline.centre_y;
    const std::uint8_t c = outline.colour;
    // In the order of outline_arcs.
    put_if_on_screen(pixels, tiles, cx + x_u, cy + y_v, c);
    put_if_on_screen(pixels, tiles, cx - x_u, cy + y_v, c);
    put_if_on_screen(pixels, tiles, cx + x_u, cy - y_v, c);
    put_if_on_screen(pixels, tiles, cx - x_u, cy - y_v, c);
    put_if_on_screen(pixels, tiles, cx + x_v, cy + y_u, c);
    put_if_on_screen(pixels, tiles, cx - x_v, cy + y_u, c);
    put_if_on_screen(pixels, tiles, cx + x_v, cy - y_u, c);
    put_if_on_screen(pixels, tiles, cx - x_v, cy - y_u, c);
}

// Writes the eight points of the walk's last point: untested where the
// figure lies wholly on the screen (whose walk marks the point's tiles),
// from the figure's place, else each tested (and marked, with tiles).
template <ScaledAxis axis>
void write_last_point(std::uint8_t* pixels, TileMarks tiles, const Outline& outline, const Figure& figure,
                      const WalkPoint& last, bool on_screen) {
    if (on_screen) {
        write_step<axis>(figure, last);
    } else {
        put_eight_tested<axis>(pixels, tiles, outline, last);
    }
}

// The tiles of the eight arcs' points of one step, in the order of
// outline_arcs: arc i's tile is rows[i] + columns[i] in a display's marks.
// Only the tiles of arcs on the screen at that step are tiles at all.
struct ArcTiles {
    std::array<int, 8> rows;
    std::array<int, 8> columns;
};

template <ScaledAxis axis>
ArcTiles arc_tiles(const Outline& outline, const Walker<axis, false>& walker) {
    const auto column = [&outline](std::ptrdiff_t x) { return static_cast<int>(outline.centre_x + x) >> tile_shift; };
    const auto tile_row = [&outline](std::ptrdiff_t y) {
        return (static_cast<int>(outline.centre_y + y) >> tile_shift) * tiles_across;
    };
    const int right_u = column(x_of_u(walker));
    const int left_u = column(-x_of_u(walker));
    const int right_v = column(x_of_v(walker));
    const int left_v = column(-x_of_v(walker));
    const int below_v = tile_row(y_of_v(walker));
    const int above_v = tile_row(-y_of_v(walker));
    const int below_u = tile_row(y_of_u(walker));
    const int above_u = tile_row(-y_of_u(walker));
    return ArcTiles{{below_v, below_v, above_v, above_v, below_u, below_u, above_u, above_u},
                    {right_u, left_u, right_u, left_u, right_v, left_v, right_v, left_v}};
}

template <ScaledAxis axis>
ArcTiles arc_tiles(const Outline& outline, const WalkPoint& point) {
    return arc_tiles(outline, walker_at<axis, false>(outline.fraction, point));
}

// The steps of one marked block. Over them u moves by at most this much and
// v too, and so does each scaled offset (its fraction is at most 1): each
// arc's points of a block lie in the two by two tiles about its first and
// last points, whatever the figure.
constexpr int marked_block = platform::change_tile_size;

// Marks two tiles side by side, [column, column + 1] of a row, in one
// store; a column at the right edge marks the one before it instead.
void mark_two(TileMarks tiles, int row_start, int column) {
    constexpr std::uint16_t both = 0x0101;
    std::memcpy(tiles + row_start + std::min(column, tiles_across - 2), &both, sizeof both);
}

// Marks, for each arc of `arcs`, the tiles about its points from one block's
// first step to its last: the two rows of tiles of its ends, each from the
// leftmost of their columns (one tile more than it need be at most).
void mark_block(TileMarks tiles, const ArcTiles& first, const ArcTiles& last, ArcSet arcs) {
    for (std::size_t arc = 0; arc < first.rows.size(); ++arc) {
        if ((arcs >> arc & 1U) != 0) {
            const int column = std::min(first.columns[arc], last.columns[arc]);
            mark_two(tiles, first.rows[arc], column);
            mark_two(tiles, last.rows[arc], column);
        }
    }
}

// As write_stretch, marking the tiles of the points it writes; the stretch
// holds at least one step.
template <ScaledAxis axis>
WalkPoint write_stretch_marked(std::uint8_t* pixels, TileMarks tiles, const Outline& outline, WalkPoint point, int stop,
                               ArcSet arcs) {
    const Figure figure = figure_in(pixels, outline);
    ArcTiles first = arc_tiles<axis>(outline, point);
    for (;;) {
        // Writes the block's steps but its last, which begins the next block.
        const int last_step = std::min(stop - 1, point.u + marked_block);
        point = write_stretch<axis>(figure, point, last_step, arcs);
        const ArcTiles last = arc_tiles<axis>(outline, point);
        mark_block(tiles, first, last, arcs);
        if (last_step == stop - 1) {
            return write_stretch<axis>(figure, point, stop, arcs);
        }
        first = last;
    }
}

// The whole walk of a figure lying wholly on the screen up to its last
// point, marking blocks from each step whose u is a multiple of
// marked_block to the next, and the last through the last point; gives the
// last point. (One loop: a call for each block would cost more than its
// steps.)
template <ScaledAxis axis>
WalkPoint write_on_screen_marked(std::uint8_t* pixels, TileMarks tiles, const Outline& outline) {
    const Figure figure = figure_in(pixels, outline);
    Walker<axis, false> walker = walker_at<axis, false>(outline.fraction, walk_start(outline.radius));
    ArcTiles first = arc_tiles(outline, walker);
    for (;;) {
        if (walker.u >= walker.v) {
            mark_block(tiles, first, arc_tiles(outline, walker), all_arcs);
            return walk_point_of(walker);
        }
        for (const std::ptrdiff_t offset : arc_offsets(walker)) {
            figure.centre[offset] = figure.colour;
        }
        take_step(walker);
        if (walker.u % marked_block == 0) {
            const ArcTiles last = arc_tiles(outline, walker);
            mark_block(tiles, first, last, all_arcs);
            first = last;
        }
    }
}

// The stretches of a clipped figure's walk. Each arc is on the screen from
// step `from` up to step `to` (not included), both `never` for an arc that
// never comes onto it; the walk is cut at those steps.
constexpr int never = std::numeric_limits<int>::max();

struct ArcCuts {
    std::array<int, 8> from;
    std::array<int, 8> to;
    int first;  // the least of `from`
};

ArcCuts arc_cuts(const std::array<StepRange, 8>& steps) {
    ArcCuts cuts{{}, {}, never};
    for (std::size_t arc = 0; arc < steps.size(); ++arc) {
        const bool shown = steps[arc].first <= steps[arc].last;
        cuts.from[arc] = shown ? steps[arc].first : never;
        cuts.to[arc] = shown ? steps[arc].last + 1 : never;
        cuts.first = std::min(cuts.first, cuts.from[arc]);
    }
    return cuts;
}

// The cut after step `begin`, a cut: the least of the arcs' next cuts (a
// few at most: the tests go the same way, cut after cut, where sorting them
// would not).
int next_cut(const ArcCuts& cuts, int begin) {
    int end = never;
    for (std::size_t arc = 0; arc < cuts.from.size(); ++arc) {
        const int from = cuts.from[arc];
        const int to = cuts.to[arc];
        end = std::min(end, from > begin ? from : (to > begin ? to : never));
    }
    return end;
}

// The arcs on the screen all along the stretch from cut `begin` up to the
// next cut, `end`.
ArcSet arcs_all_along(const ArcCuts& cuts, int begin, int end) {
    ArcSet arcs = 0;
    for (std::size_t arc = 0; arc < cuts.from.size(); ++arc) {
        arcs |= static_cast<ArcSet>(cuts.from[arc] <= begin && cuts.to[arc] >= end) << arc;
    }
    return arcs;
}

template <ScaledAxis axis, bool marking>
void write_clipped(std::uint8_t* pixels, TileMarks tiles, const Outline& outline) {
    const int radius = outline.radius;
    const int last_step = last_walk_step(radius);
    const ArcCuts cuts = arc_cuts(arc_steps_on_screen(outline, axis_fractions(outline), last_step));
    const Figure figure = figure_in(pixels, outline);
    // Where the walk forwards stands: the start of the next stretch, or a
    // step before it when stretches were jumped over or walked backwards.
    WalkPoint point = walk_start(radius);
    for (int begin = cuts.first; begin != never;) {
        const int end = next_cut(cuts, begin);
        const ArcSet arcs = arcs_all_along(cuts, begin, end);
        const int first = std::exchange(begin, end);
        if (arcs == 0) {
            continue;
        }
        if (walks_backwards<axis>(outline, marking, arcs)) {
            write_stretch_backwards<axis>(figure, walk_point_before_last(radius, end - 1), first, arcs);
            continue;
        }
        if (point.u != first) {
            point = walk_point_before_last(radius, first);
        }
        point = marking ? write_stretch_marked<axis>(pixels, tiles, outline, point, end, arcs)
                        : write_stretch<axis>(figure, point, end, arcs);
    }
    write_last_point<axis>(pixels, tiles, outline, figure, last_walk_point(radius, last_step), false);
}

// A figure lying wholly on the screen is walked once, no point tested:
// forwards (to the walk's last step, found as it goes), marking tiles when
// a display reads them, or backwards from the step before the last.
template <ScaledAxis axis>
void write_figure(std::uint8_t* pixels, TileMarks tiles, const Outline& outline, bool wholly_on_screen) {
    if (!wholly_on_screen) {
        tiles == nullptr ? write_clipped<axis, false>(pixels, nullptr, outline)
                         : write_clipped<axis, true>(pixels, tiles, outline);
        return;
    }
    const int radius = outline.radius;
    const Figure figure = figure_in(pixels, outline);
    WalkPoint last{};
    if (tiles != nullptr) {
        last = write_on_screen_marked<axis>(pixels, tiles, outline);
    } else if (walks_backwards<axis>(outline, false, all_arcs)) {
        const int last_step = last_walk_step(radius);
        write_eight_arcs<axis, all_arcs, true>(figure, walk_point_before_last(radius, last_step - 1), 0);
        last = last_walk_point(radius, last_step);
    } else {
        last = write_eight_arcs<axis, all_arcs, false, true>(figure, walk_start(radius), 0);
    }
    write_last_point<axis>(pixels, tiles, outline, figure, last, true);
}

// The largest offset t along an axis, scaled by `fraction`, that still
// lands within `reach` pixels of the centre: S(t) <= reach.
std::int64_t largest_offset_within(std::uint32_t fraction, std::int64_t reach) {
    return (65536 * (reach + 1) - 32769) / fraction;
}

// Whether the figure's outline passes wholly round the screen, which then
// lies inside it: every point (a, b) of the walk (u, v, or v, u) has
// a^2 + b^2 >= R^2 - R - 2 (the walk keeps u^2 + v (v + 1) >= R^2 up to its
// last step, which moves it by at most one in each), and no offsets small
// enough to reach the screen's farthest corner come that far out.
bool passes_round_the_screen(const Outline& outline, const AxisFractions& fractions) {
    const std::int64_t radius = outline.radius;
    if (fractions.across == 0 || fractions.upright == 0) {
        return false;
    }
    const std::int64_t far_x = std::max(outline.centre_x, screen_width - 1 - outline.centre_x);
    const std::int64_t far_y = std::max(outline.centre_y, screen_height - 1 - outline.centre_y);
    const std::int64_t a = largest_offset_within(fractions.across, far_x);
    const std::int64_t b = largest_offset_within(fractions.upright, far_y);
    return a < radius && b < radius && a * a + b * b < radius * radius - radius - 2;
}

}  // namespace

void write_outline(std::uint8_t* pixels, const Outline& outline) {
    const AxisFractions fractions = axis_fractions(outline);
    const int half_width = scale_offset(fractions.across, outline.radius);
    const int half_height = scale_offset(fractions.upright, outline.radius);
    const int left = outline.centre_x - half_width;
    const int right = outline.centre_x + half_width;
    const int top = outline.centre_y - half_height;
    const int bottom = outline.centre_y + half_height;

    if (right < 0 || left >= screen_width || bottom < 0 || top >= screen_height) {
        return;  // the box misses the screen
    }
    const bool wholly_on_screen = left >= 0 && right < screen_width && top >= 0 && bottom < screen_height;
    if (!wholly_on_screen && passes_round_the_screen(outline, fractions)) {
        return;
    }
    const TileMarks tiles = platform::drawn_tiles();
    switch (outline.scaled_axis) {
    case ScaledAxis::none: write_figure<ScaledAxis::none>(pixels, tiles, outline, wholly_on_screen); break;
    case ScaledAxis::vertical: write_figure<ScaledAxis::vertical>(pixels, tiles, outline, wholly_on_screen); break;
    case ScaledAxis::horizontal: write_figure<ScaledAxis::horizontal>(pixels, tiles, outline, wholly_on_screen); break;
    }
    if (tiles == nullptr) {
        platform::mark_changed(std::max(left, 0), std::max(top, 0), std::min(right, screen_width - 1),
                               std::min(bottom, screen_height - 1));
    }
}

}  // namespace korvel
