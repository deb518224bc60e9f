// Which stretch of the octant walk puts each of the outline's eight mirrored
// arcs on the screen. Along the walk u grows and v falls, and the scaled
// offsets follow them, so each coordinate of an arc moves one way only and
// the steps that keep it on the screen form one unbroken range.
#pragma once

#include <array>
#include <cstdint>

#include "services/ellipse.h"

namespace korvel {

// The fractions of the two axes: the aspect fraction on the scaled axis,
// 65536 (no scaling) on the other.
struct AxisFractions {
    std::uint32_t across;
    std::uint32_t upright;
};

constexpr AxisFractions axis_fractions(const Outline& outline) {
    return AxisFractions{outline.scaled_axis == ScaledAxis::horizontal ? outline.fraction : 65536U,
                         outline.scaled_axis == ScaledAxis::vertical ? outline.fraction : 65536U};
}

// One of the eight mirror images of the walk: the point
// (cx + sign_x * x(a), cy + sign_y * y(b)), where x and y are the offsets
// along each axis (scaled on the scaled one) and (a, b) is (u, v), or
// (v, u) when across_from_v.
struct Arc {
    bool across_from_v;
    int sign_x;
    int sign_y;
};

inline constexpr std::array<Arc, 8> outline_arcs{{
    {false, 1, 1},
    {false, -1, 1},
    {false, 1, -1},
    {false, -1, -1},
    {true, 1, 1},
    {true, -1, 1},
    {true, 1, -1},
    {true, -1, -1},
}};

// Steps first to last of the walk, inclusive; empty when first > last.
struct StepRange {
    int first;
    int last;
};

// For each arc of `outline_arcs`, the steps before the walk's last one,
// `last_step`, at which it lands on the screen.
std::array<StepRange, 8> arc_steps_on_screen(const Outline& outline, AxisFractions fractions, int last_step);

}  // namespace korvel
