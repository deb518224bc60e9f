// Writes an outline into the picture. A figure whose box lies wholly on the
// screen is walked once and its eight points a step are written untested.
// Any other figure has its walk cut into stretches at the steps where one of
// its eight mirrored arcs comes onto the screen or leaves it; each stretch is
// walked once, writing only the arcs that are on the screen all along it, and
// stretches with none are jumped over, so that the cost follows the pixels
// that land.
//
// The walking loops are compiled once for each scaled axis, so that the
// axis without scaling costs no multiplication, and once for each of the
// sets of arcs that edges leave most often, so that a step tests no arc.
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

#include "services/ellipse.h"
#include "services/outline_clip.h"
#include "services/outline_walk.h"

namespace korvel {
namespace {

constexpr std::ptrdiff_t row = screen_width;

// A figure's eight arcs touch some 5.7 R lines of the picture, more than the
// first level of the cache holds (768 lines of 64 bytes on the machines the
// figures were measured on) from about this radius; below it, walking
// backwards gains nothing and costs a closed form.
constexpr int radius_beyond_first_cache = 128;

// The horizontal offset, in pixels, and the vertical offset, in places of
// the picture (rows of screen_width), of an offset t along the walk.
template <ScaledAxis axis>
constexpr std::ptrdiff_t across(std::uint32_t fraction, int t) {
    if constexpr (axis == ScaledAxis::horizontal) {
        return scale_offset(fraction, t);
    } else {
        return t;
    }
}

template <ScaledAxis axis>
constexpr int down(std::uint32_t fraction, int t) {
    if constexpr (axis == ScaledAxis::vertical) {
        return scale_offset(fraction, t);
    } else {
        return t;
    }
}

template <ScaledAxis axis>
constexpr std::ptrdiff_t upright(std::uint32_t fraction, int t) {
    return std::ptrdiff_t{down<axis>(fraction, t)} * row;
}

// Where each arc's point of one step lies in the picture, relative to the
// centre's place, in the order of outline_arcs.
using ArcOffsets = std::array<std::ptrdiff_t, 8>;

template <ScaledAxis axis>
ArcOffsets arc_offsets(std::uint32_t fraction, const WalkPoint& point) {
    const std::ptrdiff_t hu = across<axis>(fraction, point.u);
    const std::ptrdiff_t hv = across<axis>(fraction, point.v);
    const std::ptrdiff_t wu = upright<axis>(fraction, point.u);
    const std::ptrdiff_t wv = upright<axis>(fraction, point.v);
    return ArcOffsets{wv + hu, wv - hu, -wv + hu, -wv - hu, wu + hv, wu - hv, -wu + hv, -wu - hv};
}

// As across and upright, from an offset t and its running product F t +
// 32768: the product grows by F as t grows by 1, and shifted right by 16
// it is scale_offset(F, t) exactly, without a multiplication a step. (It
// stays below 2^16 * 2^31.)
template <ScaledAxis axis>
constexpr std::ptrdiff_t scaled_across(std::int64_t product, std::int64_t t) {
    if constexpr (axis == ScaledAxis::horizontal) {
        return static_cast<std::ptrdiff_t>(product >> 16);
    } else {
        return static_cast<std::ptrdiff_t>(t);
    }
}

template <ScaledAxis axis>
constexpr std::ptrdiff_t scaled_upright(std::int64_t product, std::int64_t t) {
    if constexpr (axis == ScaledAxis::vertical) {
        return static_cast<std::ptrdiff_t>(product >> 16) * row;
    } else {
        return static_cast<std::ptrdiff_t>(t) * row;
    }
}

// The centre's place in the picture; it may lie outside it.
std::ptrdiff_t centre_place(const Outline& outline) {
    return std::ptrdiff_t{outline.centre_y} * row + outline.centre_x;
}

// The tile marks of a display, as drawn_tiles gives them (or null).
using TileMarks = std::uint8_t*;

static_assert(platform::change_tile_size == 8, "a pixel's tile is its coordinates shifted by 3");
constexpr int tile_shift = 3;
constexpr int tiles_across = platform::change_tiles_across;

void put_if_on_screen(std::uint8_t* pixels, TileMarks tiles, int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) {
        pixels[static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x)] = colour;
        if (tiles != nullptr) {
            tiles[(y >> tile_shift) * tiles_across + (x >> tile_shift)] = 1;
        }
    }
}

// The eight points of one step, each tested (and marked, with tiles).
void put_eight_tested(std::uint8_t* pixels, TileMarks tiles, const Outline& outline, const WalkPoint& point) {
    const AxisFractions fractions = axis_fractions(outline);
    const int hu = scale_offset(fractions.across, point.u);
    const int hv = scale_offset(fractions.across, point.v);
    const int wu = scale_offset(fractions.upright, point.u);
    const int wv = scale_offset(fractions.upright, point.v);
    const int cx = outline.centre_x;
    const int cy = outline.centre_y;
    const std::uint8_t c = outline.colour;
    put_if_on_screen(pixels, tiles, cx + hu, cy + wv, c);
    put_if_on_screen(pixels, tiles, cx - hu, cy + wv, c);
    put_if_on_screen(pixels, tiles, cx + hu, cy - wv, c);
    put_if_on_screen(pixels, tiles, cx - hu, cy - wv, c);
    put_if_on_screen(pixels, tiles, cx + hv, cy + wu, c);
    put_if_on_screen(pixels, tiles, cx - hv, cy + wu, c);
    put_if_on_screen(pixels, tiles, cx + hv, cy - wu, c);
    put_if_on_screen(pixels, tiles, cx - hv, cy - wu, c);
}

void put_all_arcs(std::uint8_t* pixels, std::ptrdiff_t centre, std::uint8_t colour, const ArcOffsets& offsets) {
    for (const std::ptrdiff_t offset : offsets) {
        pixels[centre + offset] = colour;
    }
}

// The walk's test of v's move, kept so that the test of one step leads to
// the next by one addition and one choice between two sums: the walk's own
// form, e += 2u + 3 + (2 - 2v when v falls), puts v's move into the next
// test through v itself, and a branch on the move (as good as random along
// much of the walk) costs more than the step. On a move the test grows by
// `added`, else by `kept`; both grow by 2 a step, and `added` by 2 more on
// a move.
//
// Forwards the test is e itself, and v falls when it is >= 0. Backwards,
// before the walk's last step, where e = (u + 1)^2 + v (v - 1) - R^2: v at
// u - 1 is v + 1 exactly when (u - 1)^2 + v (v + 1) < R^2, that is when
// e - 4u + 2v < 0, and a step back takes 2u + 1 from e and, when v rises,
// adds 2v; the test is e - 4u + 2v.
struct StepTest {
    std::int64_t test;
    std::int64_t kept;
    std::int64_t added;
};

template <bool backwards>
constexpr StepTest step_test(std::int64_t u, std::int64_t v, std::int64_t e) {
    return backwards ? StepTest{e - 4 * u + 2 * v, 3 - 2 * u, 5 - 2 * u + 2 * v}
                     : StepTest{e, 2 * u + 3, 2 * u + 5 - 2 * v};
}

// The e of the walk at (u, v), from its test there.
template <bool backwards>
constexpr std::int64_t walk_e(const StepTest& step, std::int64_t u, std::int64_t v) {
    return backwards ? step.test + 4 * u - 2 * v : step.test;
}

// Takes the test on by one step; gives 1 when v moves at it (falls
// forwards, rises backwards), else 0.
template <bool backwards>
inline std::int64_t take_step(StepTest& step) {
    const std::int64_t move = (backwards ? step.test < 0 : step.test >= 0) ? 1 : 0;
    step.test = move != 0 ? step.test + step.added : step.test + step.kept;
    step.kept += 2;
    step.added += 2 + 2 * move;
    return move;
}

// u and v of a walk in 64-bit values of their own, with the running
// products of the scaled offsets (see scaled_across).
struct WalkValues {
    std::int64_t u;
    std::int64_t v;
    std::int64_t u_product;
    std::int64_t v_product;
};

constexpr WalkValues walk_values(std::int64_t f, const WalkPoint& point) {
    return WalkValues{point.u, point.v, f * point.u + 32768, f * point.v + 32768};
}

// Takes the values on by one step, forwards or backwards, given the mask of
// v's move (all ones when v moves).
template <bool backwards>
inline void step_values(WalkValues& at, std::int64_t f, std::int64_t moves) {
    if constexpr (backwards) {
        at.v -= moves;
        at.v_product += f & moves;
        at.u_product -= f;
        --at.u;
    } else {
        at.v += moves;
        at.v_product -= f & moves;
        at.u_product += f;
        ++at.u;
    }
}

// The whole walk of a circle lying wholly on the screen, no point tested.
// A step's eight points lie on four rows, two u rows and two v rows from the
// centre's, at u and v columns from it. The u rows move on by a row at every
// step and the v rows when v falls, so a step costs its stores and a few
// additions, where the offsets of each point would cost a dozen more.
void write_untested_circle(std::uint8_t* pixels, const Outline& outline) {
    std::uint8_t* const centre = pixels + centre_place(outline);
    const std::uint8_t colour = outline.colour;
    // The walk in 64-bit values of its own: u, v and their negatives.
    std::int64_t u = 0;
    std::int64_t v = outline.radius;
    std::int64_t left_u = 0;
    std::int64_t left_v = -v;
    std::uint8_t* below_v = centre + v * row;
    std::uint8_t* above_v = centre - v * row;
    std::uint8_t* below_u = centre;
    std::uint8_t* above_u = centre;
    StepTest step = step_test<false>(0, v, 1 - v);
    for (;;) {
        below_v[u] = colour;
        below_v[left_u] = colour;
        above_v[u] = colour;
        above_v[left_u] = colour;
        below_u[v] = colour;
        below_u[left_v] = colour;
        above_u[v] = colour;
        above_u[left_v] = colour;
        if (u >= v) {
            return;
        }
        const std::int64_t falls = -take_step<false>(step);
        v += falls;
        left_v -= falls;
        ++u;
        --left_u;
        const std::ptrdiff_t fall = row & falls;
        below_v -= fall;
        above_v += fall;
        below_u += row;
        above_u -= row;
    }
}

// The arcs of one stretch, one bit each, in the order of outline_arcs: the
// low four are the arcs whose x comes from u, the high four those whose x
// comes from v.
using ArcSet = unsigned;
constexpr ArcSet all_arcs = 0xFFU;
constexpr ArcSet arcs_across_from_u = 0x0FU;
constexpr ArcSet arcs_across_from_v = 0xF0U;

// Walks from `point` to step `stop`, writing the four arcs whose x comes
// from u (from_u) or from v, and gives the point it stops at: forwards up
// to `stop` (not written), or backwards down to `stop` (written). The walk
// is kept in 64-bit values of its own, and the scaled offsets as running
// products.
//
// A wipe draws figure after figure of radii one apart over much the same
// pixels, more of them than the first level of the cache holds: walking the
// stretches of figures of odd radius backwards comes first to the pixels the
// figure before came to last, while they are still held.
template <ScaledAxis axis, bool from_u, bool backwards = false>
WalkPoint write_four_arcs(std::uint8_t* middle, std::uint8_t colour, std::uint32_t fraction, WalkPoint point,
                          int stop) {
    const std::int64_t f = fraction;
    WalkValues at = walk_values(f, point);
    // The rows of the four points, below and above the centre's.
    const auto rows_down = [&] {
        return from_u ? scaled_upright<axis>(at.v_product, at.v) : scaled_upright<axis>(at.u_product, at.u);
    };
    std::ptrdiff_t w = rows_down();
    std::uint8_t* below = middle + w;
    std::uint8_t* above = middle - w;
    StepTest step = step_test<backwards>(at.u, at.v, point.e);
    while (backwards ? at.u >= stop : at.u < stop) {
        const std::ptrdiff_t h =
            from_u ? scaled_across<axis>(at.u_product, at.u) : scaled_across<axis>(at.v_product, at.v);
        below[h] = colour;
        below[-h] = colour;
        above[h] = colour;
        above[-h] = colour;
        // The mask of v's move, all ones when it moves, and the move of u.
        const std::int64_t moves = -take_step<backwards>(step);
        step_values<backwards>(at, f, moves);
        // Unscaled, the rows move on by a row at every step (from v) or by
        // one towards the centre's when v falls (from u); scaled, they are
        // found again. (Only a figure squeezed upright has stretches of the
        // four arcs from u alone: unscaled, their rows would lie within 240
        // of the centre's and the arcs from v with them.)
        constexpr std::ptrdiff_t ahead = backwards ? -row : row;
        std::ptrdiff_t moved = 0;
        if constexpr (axis == ScaledAxis::vertical) {
            const std::ptrdiff_t next = rows_down();
            moved = next - w;
            w = next;
        } else if constexpr (from_u) {
            moved = -static_cast<std::ptrdiff_t>(ahead & moves);
        } else {
            moved = ahead;
        }
        below += moved;
        above -= moved;
    }
    return WalkPoint{static_cast<int>(at.u), static_cast<int>(at.v), walk_e<backwards>(step, at.u, at.v)};
}

// As write_four_arcs, writing the arcs of `arcs` from all four rows of a
// step (all eight, or those of a figure cut by an edge or two).
template <ScaledAxis axis, ArcSet arcs = all_arcs, bool backwards = false>
WalkPoint write_eight_arcs(std::uint8_t* middle, std::uint8_t colour, std::uint32_t fraction, WalkPoint point,
                           int stop) {
    const std::int64_t f = fraction;
    WalkValues at = walk_values(f, point);
    // The four rows of a step's points: v rows and u rows from the centre's.
    std::ptrdiff_t wv = scaled_upright<axis>(at.v_product, at.v);
    std::ptrdiff_t wu = scaled_upright<axis>(at.u_product, at.u);
    std::uint8_t* below_v = middle + wv;
    std::uint8_t* above_v = middle - wv;
    std::uint8_t* below_u = middle + wu;
    std::uint8_t* above_u = middle - wu;
    StepTest step = step_test<backwards>(at.u, at.v, point.e);
    while (backwards ? at.u >= stop : at.u < stop) {
        const std::ptrdiff_t hu = scaled_across<axis>(at.u_product, at.u);
        const std::ptrdiff_t hv = scaled_across<axis>(at.v_product, at.v);
        const auto put = [colour](std::uint8_t* place, bool wanted) {
            if (wanted) {
                *place = colour;
            }
        };
        put(below_v + hu, (arcs & 0x01U) != 0);
        put(below_v - hu, (arcs & 0x02U) != 0);
        put(above_v + hu, (arcs & 0x04U) != 0);
        put(above_v - hu, (arcs & 0x08U) != 0);
        put(below_u + hv, (arcs & 0x10U) != 0);
        put(below_u - hv, (arcs & 0x20U) != 0);
        put(above_u + hv, (arcs & 0x40U) != 0);
        put(above_u - hv, (arcs & 0x80U) != 0);
        // v's move, all ones when it moves (down forwards, up backwards).
        const std::int64_t moves = -take_step<backwards>(step);
        constexpr std::ptrdiff_t ahead = backwards ? -row : row;
        step_values<backwards>(at, f, moves);
        if constexpr (axis == ScaledAxis::vertical) {
            wv = scaled_upright<axis>(at.v_product, at.v);
            wu = scaled_upright<axis>(at.u_product, at.u);
            below_v = middle + wv;
            above_v = middle - wv;
            below_u = middle + wu;
            above_u = middle - wu;
        } else {
            const auto moved = static_cast<std::ptrdiff_t>(ahead & moves);
            below_v -= moved;
            above_v += moved;
            below_u += ahead;
            above_u -= ahead;
        }
    }
    return WalkPoint{static_cast<int>(at.u), static_cast<int>(at.v), walk_e<backwards>(step, at.u, at.v)};
}

// Walks from `point` on to step `end`, writing the arcs of `arcs` at every
// step, and gives the point at `end`; all of the arcs are on the screen all
// along. The sets that come up most (all arcs, or the four of one kind) have
// loops of their own. The point is walked as a value of its own: pixels
// written through a byte pointer might be anything the caller holds, and
// would have it read back from memory at every step.
template <ScaledAxis axis>
WalkPoint write_stretch(std::uint8_t* pixels, const Outline& outline, WalkPoint point, int end, ArcSet arcs) {
    const std::ptrdiff_t centre = centre_place(outline);
    const std::uint8_t colour = outline.colour;
    const std::uint32_t fraction = outline.fraction;
    std::uint8_t* const middle = pixels + centre;
    switch (arcs) {
    case all_arcs: return write_eight_arcs<axis>(middle, colour, fraction, point, end);
    case arcs_across_from_u: return write_four_arcs<axis, true>(middle, colour, fraction, point, end);
    case arcs_across_from_v: return write_four_arcs<axis, false>(middle, colour, fraction, point, end);
    // One edge cuts two arcs off (the right, the left, the bottom, the top).
    case 0xAFU: return write_eight_arcs<axis, 0xAFU>(middle, colour, fraction, point, end);
    case 0x5FU: return write_eight_arcs<axis, 0x5FU>(middle, colour, fraction, point, end);
    case 0xFCU: return write_eight_arcs<axis, 0xFCU>(middle, colour, fraction, point, end);
    case 0xF3U: return write_eight_arcs<axis, 0xF3U>(middle, colour, fraction, point, end);
    // Two edges, or one edge through the middle of the arcs' rows.
    case 0xACU: return write_eight_arcs<axis, 0xACU>(middle, colour, fraction, point, end);
    case 0xAAU: return write_eight_arcs<axis, 0xAAU>(middle, colour, fraction, point, end);
    case 0xCCU: return write_eight_arcs<axis, 0xCCU>(middle, colour, fraction, point, end);
    case 0x5CU: return write_eight_arcs<axis, 0x5CU>(middle, colour, fraction, point, end);
    case 0xA3U: return write_eight_arcs<axis, 0xA3U>(middle, colour, fraction, point, end);
    case 0x33U: return write_eight_arcs<axis, 0x33U>(middle, colour, fraction, point, end);
    case 0x55U: return write_eight_arcs<axis, 0x55U>(middle, colour, fraction, point, end);
    default: break;
    }
    // The same arcs are left out at every step of the stretch, so these
    // tests always go the same way and cost next to nothing.
    for (; point.u < end; walk_step(point)) {
        const ArcOffsets offsets = arc_offsets<axis>(fraction, point);
        for (std::size_t arc = 0; arc < offsets.size(); ++arc) {
            if ((arcs >> arc & 1U) != 0) {
                pixels[centre + offsets[arc]] = colour;
            }
        }
    }
    return point;
}

// The tiles of the eight arcs' points of one step, in the order of
// outline_arcs: arc i's tile is rows[i] + columns[i] in a display's marks.
// Only the tiles of arcs on the screen at that step are tiles at all.
struct ArcTiles {
    std::array<int, 8> rows;
    std::array<int, 8> columns;
};

template <ScaledAxis axis>
ArcTiles arc_tiles(const Outline& outline, const WalkPoint& point) {
    const std::uint32_t fraction = outline.fraction;
    const int hu = static_cast<int>(across<axis>(fraction, point.u));
    const int hv = static_cast<int>(across<axis>(fraction, point.v));
    const int du = down<axis>(fraction, point.u);
    const int dv = down<axis>(fraction, point.v);
    const int cx = outline.centre_x;
    const int cy = outline.centre_y;
    const auto column = [](int x) { return x >> tile_shift; };
    const auto tile_row = [](int y) { return (y >> tile_shift) * tiles_across; };
    const int right_u = column(cx + hu);
    const int left_u = column(cx - hu);
    const int right_v = column(cx + hv);
    const int left_v = column(cx - hv);
    const int below_v = tile_row(cy + dv);
    const int above_v = tile_row(cy - dv);
    const int below_u = tile_row(cy + du);
    const int above_u = tile_row(cy - du);
    return ArcTiles{{below_v, below_v, above_v, above_v, below_u, below_u, above_u, above_u},
                    {right_u, left_u, right_u, left_u, right_v, left_v, right_v, left_v}};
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
void write_stretch_marked(std::uint8_t* pixels, TileMarks tiles, const Outline& outline, WalkPoint& point, int end,
                          ArcSet arcs) {
    ArcTiles first = arc_tiles<axis>(outline, point);
    for (;;) {
        // Writes the block's steps but its last, which begins the next block.
        const int last_step = std::min(end - 1, point.u + marked_block);
        point = write_stretch<axis>(pixels, outline, point, last_step, arcs);
        const ArcTiles last = arc_tiles<axis>(outline, point);
        mark_block(tiles, first, last, arcs);
        if (last_step == end - 1) {
            point = write_stretch<axis>(pixels, outline, point, end, arcs);
            return;
        }
        first = last;
    }
}

// The whole walk of a figure lying wholly on the screen, no point tested,
// marking blocks from each step whose u is a multiple of
// marked_block to the next, and the last.
template <ScaledAxis axis>
void write_untested_marked(std::uint8_t* pixels, TileMarks tiles, const Outline& outline) {
    const std::ptrdiff_t centre = centre_place(outline);
    const std::uint8_t colour = outline.colour;
    const std::uint32_t fraction = outline.fraction;
    WalkPoint point = walk_start(outline.radius);
    ArcTiles first = arc_tiles<axis>(outline, point);
    for (;;) {
        put_all_arcs(pixels, centre, colour, arc_offsets<axis>(fraction, point));
        if (point.u >= point.v) {
            mark_block(tiles, first, arc_tiles<axis>(outline, point), all_arcs);
            return;
        }
        walk_step(point);
        if (point.u % marked_block == 0) {
            const ArcTiles last = arc_tiles<axis>(outline, point);
            mark_block(tiles, first, last, all_arcs);
            first = last;
        }
    }
}

template <ScaledAxis axis, bool marking>
void write_clipped(std::uint8_t* pixels, TileMarks tiles, const Outline& outline) {
    const int last_step = last_walk_step(outline.radius);
    const std::array<StepRange, 8> steps = arc_steps_on_screen(outline, axis_fractions(outline), last_step);
    // Each arc's steps on the screen, from `from` up to `to` (not included);
    // none at all for an arc that never comes onto it.
    constexpr int never = std::numeric_limits<int>::max();
    std::array<int, 8> from{};
    std::array<int, 8> to{};
    int cut = never;
    for (std::size_t arc = 0; arc < steps.size(); ++arc) {
        const bool shown = steps[arc].first <= steps[arc].last;
        from[arc] = shown ? steps[arc].first : never;
        to[arc] = shown ? steps[arc].last + 1 : never;
        cut = std::min(cut, from[arc]);
    }

    // The walk is cut into stretches at the steps where some arc comes onto
    // the screen or leaves it, found one after the other as the least of the
    // arcs' next cuts (a few at most: the tests go the same way, cut after
    // cut, where sorting them would not).
    WalkPoint point = walk_start(outline.radius);
    while (cut != never) {
        const int begin = cut;
        int end = never;
        for (std::size_t arc = 0; arc < steps.size(); ++arc) {
            const int next_cut = from[arc] > begin ? from[arc] : (to[arc] > begin ? to[arc] : never);
            end = std::min(end, next_cut);
        }
        ArcSet arcs = 0;
        for (std::size_t arc = 0; arc < steps.size(); ++arc) {
            arcs |= static_cast<ArcSet>(from[arc] <= begin && to[arc] >= end) << arc;
        }
        cut = end;
        if (arcs == 0) {
            continue;
        }
        if (!marking && outline.radius % 2 != 0 &&
            ((arcs == all_arcs && outline.radius > radius_beyond_first_cache) || arcs == arcs_across_from_u ||
             arcs == arcs_across_from_v)) {
            std::uint8_t* const middle = pixels + centre_place(outline);
            const WalkPoint last = walk_point_before_last(outline.radius, end - 1);
            if (arcs == all_arcs) {
                write_eight_arcs<axis, all_arcs, true>(middle, outline.colour, outline.fraction, last, begin);
            } else if (arcs == arcs_across_from_u) {
                write_four_arcs<axis, true, true>(middle, outline.colour, outline.fraction, last, begin);
            } else {
                write_four_arcs<axis, false, true>(middle, outline.colour, outline.fraction, last, begin);
            }
            point.u = -1;  // not a step of the walk: the next stretch finds its start
            continue;
        }
        if (point.u != begin) {
            point = walk_point_before_last(outline.radius, begin);
        }
        if constexpr (marking) {
            write_stretch_marked<axis>(pixels, tiles, outline, point, end, arcs);
        } else {
            point = write_stretch<axis>(pixels, outline, point, end, arcs);
        }
    }
    put_eight_tested(pixels, tiles, outline, last_walk_point(outline.radius, last_step));
}

// The whole walk of a figure lying wholly on the screen, no point tested,
// from its last point back to its first (see write_four_arcs for why).
template <ScaledAxis axis>
void write_untested_backwards(std::uint8_t* pixels, const Outline& outline) {
    const int last_step = last_walk_step(outline.radius);
    const WalkPoint last = last_walk_point(outline.radius, last_step);
    put_all_arcs(pixels, centre_place(outline), outline.colour, arc_offsets<axis>(outline.fraction, last));
    if (last_step > 0) {
        write_eight_arcs<axis, all_arcs, true>(pixels + centre_place(outline), outline.colour, outline.fraction,
                                               walk_point_before_last(outline.radius, last_step - 1), 0);
    }
}

template <ScaledAxis axis>
void write_figure(std::uint8_t* pixels, TileMarks tiles, const Outline& outline, bool wholly_on_screen) {
    if (tiles == nullptr) {
        if (!wholly_on_screen) {
            write_clipped<axis, false>(pixels, nullptr, outline);
        } else if (outline.radius % 2 != 0 && outline.radius > radius_beyond_first_cache) {
            write_untested_backwards<axis>(pixels, outline);
        } else if constexpr (axis == ScaledAxis::none) {
            write_untested_circle(pixels, outline);
        } else {
            const WalkPoint last =
                write_eight_arcs<axis>(pixels + centre_place(outline), outline.colour, outline.fraction,
                                       walk_start(outline.radius), last_walk_step(outline.radius));
            put_all_arcs(pixels, centre_place(outline), outline.colour, arc_offsets<axis>(outline.fraction, last));
        }
    } else {
        wholly_on_screen ? write_untested_marked<axis>(pixels, tiles, outline)
                         : write_clipped<axis, true>(pixels, tiles, outline);
    }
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
