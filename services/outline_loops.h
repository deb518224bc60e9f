// The loops that write a stretch of an outline's walk, no point tested: one
// for each scaled axis and each of the sets of arcs that come up most, so
// that a step tests no arc and the axis without scaling costs no
// multiplication, and one for any other set. Each writes the steps from the
// point it is given up to the step it is told to stop at, and gives the
// point it stops at.
//
// The loops keep the rows of a step's points as pointers into the picture:
// unscaled, a row moves on by one row at every step (the rows of u) or by
// one towards the centre's when v falls (the rows of v), for a few additions
// a step where each point's place would cost a dozen more.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "services/ellipse.h"
#include "services/outline_clip.h"
#include "services/outline_walk.h"
#include "services/outline_walker.h"

namespace korvel {

inline constexpr std::ptrdiff_t row = screen_width;

// The arcs of one stretch, one bit each, in the order of outline_arcs.
using ArcSet = unsigned;

// The arcs for which `test` holds.
template <typename Test>
constexpr ArcSet arcs_where(Test test) {
    ArcSet arcs = 0;
    for (std::size_t arc = 0; arc < outline_arcs.size(); ++arc) {
        arcs |= static_cast<ArcSet>(test(outline_arcs[arc])) << arc;
    }
    return arcs;
}

// Which side of the centre an arc lies on, and the arcs that reach farthest to each side:
// those whose x there is v (right and left) or whose y is v (down and up).
constexpr bool on_the_right(const Arc& arc) { return arc.sign_x > 0; }
constexpr bool on_the_left(const Arc& arc) { return arc.sign_x < 0; }
constexpr bool below_the_centre(const Arc& arc) { return arc.sign_y > 0; }
constexpr bool above_the_centre(const Arc& arc) { return arc.sign_y < 0; }
constexpr bool reaching_right(const Arc& arc) { return arc.across_from_v && on_the_right(arc); }
constexpr bool reaching_left(const Arc& arc) { return arc.across_from_v && on_the_left(arc); }
constexpr bool reaching_down(const Arc& arc) { return !arc.across_from_v && below_the_centre(arc); }
constexpr bool reaching_up(const Arc& arc) { return !arc.across_from_v && above_the_centre(arc); }

inline constexpr ArcSet all_arcs = arcs_where([](const Arc&) { return true; });
inline constexpr ArcSet arcs_across_from_u = arcs_where([](const Arc& arc) { return !arc.across_from_v; });
inline constexpr ArcSet arcs_across_from_v = arcs_where([](const Arc& arc) { return arc.across_from_v; });

// The sets that edges leave most often, each with a loop of its own: one
// edge cutting off the two arcs that reach farthest across it, two edges
// at a corner, and one edge through the middle of the arcs' rows or columns.
inline constexpr ArcSet past_the_right = arcs_where([](const Arc& arc) { return !reaching_right(arc); });
inline constexpr ArcSet past_the_left = arcs_where([](const Arc& arc) { return !reaching_left(arc); });
inline constexpr ArcSet past_the_bottom = arcs_where([](const Arc& arc) { return !reaching_down(arc); });
inline constexpr ArcSet past_the_top = arcs_where([](const Arc& arc) { return !reaching_up(arc); });
inline constexpr ArcSet past_bottom_right = past_the_bottom & past_the_right;
inline constexpr ArcSet past_bottom_left = past_the_bottom & past_the_left;
inline constexpr ArcSet past_top_right = past_the_top & past_the_right;
inline constexpr ArcSet left_half = arcs_where(on_the_left);
inline constexpr ArcSet right_half = arcs_where(on_the_right);
inline constexpr ArcSet upper_half = arcs_where(above_the_centre);
inline constexpr ArcSet lower_half = arcs_where(below_the_centre);

// What a loop writes with: the centre's place in the picture (it may lie
// outside it), the colour, and the fraction of the scaled axis.
struct Figure {
    std::uint8_t* centre;
    std::uint8_t colour;
    std::uint32_t fraction;
};

// Writes the four arcs whose x comes from u (from_u) or from v, from `point`
// to step `stop`: forwards up to `stop` (not written), or backwards down to
// `stop` (written). Only a figure squeezed upright has stretches of the four
// arcs from u alone: their rows, v from the centre's, lie on the screen
// (v < 240) while the arcs from v lie past the left and the right edge (x of
// v above 320), which x of v <= v rules out on any other figure.
template <ScaledAxis axis, bool from_u, bool backwards = false>
WalkPoint write_four_arcs(Figure figure, WalkPoint point, int stop) {
    static_assert(axis == ScaledAxis::vertical || !from_u, "no stretch holds the arcs from u alone");
    Walker<axis, backwards> walker = walker_at<axis, backwards>(figure.fraction, point);
    // The rows of the four points, below and above the centre's.
    const auto rows_down = [&walker] { return (from_u ? y_of_v(walker) : y_of_u(walker)) * row; };
    std::ptrdiff_t y = rows_down();
    std::uint8_t* below = figure.centre + y;
    std::uint8_t* above = figure.centre - y;
    const std::uint8_t colour = figure.colour;
    while (backwards ? walker.u >= stop : walker.u < stop) {
        const std::ptrdiff_t x = from_u ? x_of_u(walker) : x_of_v(walker);
        below[x] = colour;
        below[-x] = colour;
        above[x] = colour;
        above[-x] = colour;
        take_step(walker);
        // Scaled upright, the rows are found again; else they are the rows
        // of u, and move on by a row at every step.
        std::ptrdiff_t moved = backwards ? -row : row;
        if constexpr (axis == ScaledAxis::vertical) {
            const std::ptrdiff_t next = rows_down();
            moved = next - y;
            y = next;
        }
        below += moved;
        above -= moved;
    }
    return walk_point_of(walker);
}

// Writes the points of one step of the arcs of `arcs`, in the order of
// outline_arcs, from the step's four rows and the columns of u and v.
template <ArcSet arcs>
inline void put_arcs(std::uint8_t* below_v, std::uint8_t* above_v, std::uint8_t* below_u, std::uint8_t* above_u,
                     std::ptrdiff_t x_u, std::ptrdiff_t x_v, std::uint8_t colour) {
    const auto put = [colour](std::uint8_t* place, std::size_t arc) {
        if ((arcs >> arc & 1U) != 0) {
            *place = colour;
        }
    };
    put(below_v + x_u, 0);
    put(below_v - x_u, 1);
    put(above_v + x_u, 2);
    put(above_v - x_u, 3);
    put(below_u + x_v, 4);
    put(below_u - x_v, 5);
    put(above_u + x_v, 6);
    put(above_u - x_v, 7);
}

// Writes all eight points of the step at `point`.
template <ScaledAxis axis>
inline void write_step(Figure figure, const WalkPoint& point) {
    const Walker<axis, false> walker = walker_at<axis, false>(figure.fraction, point);
    const std::ptrdiff_t y_v = y_of_v(walker) * row;
    const std::ptrdiff_t y_u = y_of_u(walker) * row;
    std::uint8_t* const centre = figure.centre;
    put_arcs<all_arcs>(centre + y_v, centre - y_v, centre + y_u, centre - y_u, x_of_u(walker), x_of_v(walker),
                       figure.colour);
}

// As write_four_arcs, writing the arcs of `arcs` from all four rows of a
// step (all eight, or those of a figure cut by an edge or two). A walk
// forwards to_the_last (a figure wholly on the screen) goes on to the walk's
// last step, the first where u >= v, found as it goes, and writes it too:
// `stop` is not read.
template <ScaledAxis axis, ArcSet arcs = all_arcs, bool backwards = false, bool to_the_last = false>
WalkPoint write_eight_arcs(Figure figure, WalkPoint point, int stop) {
    static_assert(!backwards || !to_the_last, "a walk backwards stops at a step given");
    Walker<axis, backwards> walker = walker_at<axis, backwards>(figure.fraction, point);
    std::uint8_t* const centre = figure.centre;
    // The four rows of a step's points: v rows and u rows from the centre's.
    const std::ptrdiff_t y_v = y_of_v(walker) * row;
    const std::ptrdiff_t y_u = y_of_u(walker) * row;
    std::uint8_t* below_v = centre + y_v;
    std::uint8_t* above_v = centre - y_v;
    std::uint8_t* below_u = centre + y_u;
    std::uint8_t* above_u = centre - y_u;
    const std::uint8_t colour = figure.colour;
    while (backwards ? walker.u >= stop : walker.u < (to_the_last ? walker.v : stop)) {
        put_arcs<arcs>(below_v, above_v, below_u, above_u, x_of_u(walker), x_of_v(walker), colour);
        const std::int64_t moves = take_step(walker);
        if constexpr (axis == ScaledAxis::vertical) {
            const std::ptrdiff_t next_v = y_of_v(walker) * row;
            const std::ptrdiff_t next_u = y_of_u(walker) * row;
            below_v = centre + next_v;
            above_v = centre - next_v;
            below_u = centre + next_u;
            above_u = centre - next_u;
        } else {
            // The rows of v move one towards the centre's when v moves
            // (falls forwards, rises backwards), the rows of u away from it.
            constexpr std::ptrdiff_t ahead = backwards ? -row : row;
            const auto moved = static_cast<std::ptrdiff_t>(ahead & moves);
            below_v -= moved;
            above_v += moved;
            below_u += ahead;
            above_u -= ahead;
        }
    }
    if constexpr (to_the_last) {
        put_arcs<arcs>(below_v, above_v, below_u, above_u, x_of_u(walker), x_of_v(walker), colour);
    }
    return walk_point_of(walker);
}

// The places of each arc's point of one step, relative to the centre's, in
// the order of outline_arcs.
using ArcOffsets = std::array<std::ptrdiff_t, 8>;

template <ScaledAxis axis>
constexpr ArcOffsets arc_offsets(const Walker<axis, false>& walker) {
    const std::ptrdiff_t x_u = x_of_u(walker);
    const std::ptrdiff_t x_v = x_of_v(walker);
    const std::ptrdiff_t y_u = y_of_u(walker) * row;
    const std::ptrdiff_t y_v = y_of_v(walker) * row;
    return ArcOffsets{y_v + x_u, y_v - x_u, -y_v + x_u, -y_v - x_u, y_u + x_v, y_u - x_v, -y_u + x_v, -y_u - x_v};
}

// Writes the arcs of `arcs`, any set, from `point` up to step `stop`. The
// same arcs are left out at every step, so the tests always go the same way
// and cost next to nothing.
template <ScaledAxis axis>
WalkPoint write_any_arcs(Figure figure, WalkPoint point, int stop, ArcSet arcs) {
    Walker<axis, false> walker = walker_at<axis, false>(figure.fraction, point);
    std::uint8_t* const centre = figure.centre;
    const std::uint8_t colour = figure.colour;
    for (; walker.u < stop; take_step(walker)) {
        const ArcOffsets offsets = arc_offsets(walker);
        for (std::size_t arc = 0; arc < offsets.size(); ++arc) {
            if ((arcs >> arc & 1U) != 0) {
                centre[offsets[arc]] = colour;
            }
        }
    }
    return walk_point_of(walker);
}

// Writes the arcs of `arcs` from `point` up to step `stop` (not written),
// and gives the point there, through the loop kept for the set.
template <ScaledAxis axis>
WalkPoint write_stretch(const Figure& figure, WalkPoint point, int stop, ArcSet arcs) {
    switch (arcs) {
    case all_arcs: return write_eight_arcs<axis>(figure, point, stop);
    case arcs_across_from_u:
        if constexpr (axis == ScaledAxis::vertical) {
            return write_four_arcs<axis, true>(figure, point, stop);
        }
        break;
    case arcs_across_from_v: return write_four_arcs<axis, false>(figure, point, stop);
    case past_the_right: return write_eight_arcs<axis, past_the_right>(figure, point, stop);
    case past_the_left: return write_eight_arcs<axis, past_the_left>(figure, point, stop);
    case past_the_bottom: return write_eight_arcs<axis, past_the_bottom>(figure, point, stop);
    case past_the_top: return write_eight_arcs<axis, past_the_top>(figure, point, stop);
    case past_bottom_right: return write_eight_arcs<axis, past_bottom_right>(figure, point, stop);
    case left_half: return write_eight_arcs<axis, left_half>(figure, point, stop);
    case upper_half: return write_eight_arcs<axis, upper_half>(figure, point, stop);
    case past_bottom_left: return write_eight_arcs<axis, past_bottom_left>(figure, point, stop);
    case past_top_right: return write_eight_arcs<axis, past_top_right>(figure, point, stop);
    case lower_half: return write_eight_arcs<axis, lower_half>(figure, point, stop);
    case right_half: return write_eight_arcs<axis, right_half>(figure, point, stop);
    default: break;
    }
    return write_any_arcs<axis>(figure, point, stop, arcs);
}

// Whether a set of arcs has a loop that walks backwards.
template <ScaledAxis axis>
constexpr bool has_backward_loop(ArcSet arcs) {
    return arcs == all_arcs || arcs == arcs_across_from_v ||
           (axis == ScaledAxis::vertical && arcs == arcs_across_from_u);
}

// Writes the arcs of `arcs`, one of the sets with has_backward_loop,
// from `point` back to step `stop` (written). Kept a call of its own: drawn
// into the cutting loop, its loops would find too few registers free.
template <ScaledAxis axis>
[[gnu::noinline]] void write_stretch_backwards(Figure figure, WalkPoint point, int stop, ArcSet arcs) {
    if (arcs == all_arcs) {
        write_eight_arcs<axis, all_arcs, true>(figure, point, stop);
    } else if (arcs == arcs_across_from_v) {
        write_four_arcs<axis, false, true>(figure, point, stop);
    } else if constexpr (axis == ScaledAxis::vertical) {
        write_four_arcs<axis, true, true>(figure, point, stop);
    }
}

}  // namespace korvel
