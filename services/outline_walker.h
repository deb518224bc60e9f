// The octant walk as the writing loops take it: a walker per scaled axis and
// direction, carrying u, v, their running products and the test of v's move,
// taken on by one function, and the offsets of u and v along x and y read
// from it. Checked at compile time against the plain walk (walk_step) and
// against scale_offset, forwards and backwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "services/ellipse.h"
#include "services/outline_walk.h"

namespace korvel {

// A walker forwards (u grows by 1 a step) or backwards (u falls by 1), in
// 64-bit values of its own.
//
// The running products, F t + 32768 for t = u and t = v, grow by F as t
// grows by 1, and shifted right by 16 they are scale_offset(F, t) exactly,
// without a multiplication a step (they stay below 2^16 * 2^31). An
// unscaled walker (a circle) never reads them, and they cost nothing.
//
// The test of v's move leads from one step to the next by one addition and
// one choice between two sums: the walk's own form, e += 2u + 3 + (2 - 2v
// when v falls), puts v's move into the next test through v itself, and a
// branch on the move (as good as random along much of the walk) costs more
// than the step. On a move the test grows by `added`, else by `kept`; both
// grow by 2 a step, and `added` by 2 more on a move.
//
// Forwards the test is e itself, and v falls when it is >= 0. Backwards,
// before the walk's last step, where e = (u + 1)^2 + v (v - 1) - R^2: v at
// u - 1 is v + 1 exactly when (u - 1)^2 + v (v + 1) < R^2, that is when
// e - 4u + 2v < 0, and a step back takes 2u + 1 from e and, when v rises,
// adds 2v; the test is e - 4u + 2v.
template <ScaledAxis axis, bool backwards>
struct Walker {
    std::int64_t u;
    std::int64_t v;
    std::int64_t fraction;
    std::int64_t u_product;
    std::int64_t v_product;
    std::int64_t test;
    std::int64_t kept;
    std::int64_t added;
};

template <ScaledAxis axis, bool backwards>
constexpr Walker<axis, backwards> walker_at(std::uint32_t fraction, const WalkPoint& point) {
    const std::int64_t f = fraction;
    const std::int64_t u = point.u;
    const std::int64_t v = point.v;
    const std::int64_t e = point.e;
    if constexpr (backwards) {
        return {u, v, f, f * u + 32768, f * v + 32768, e - 4 * u + 2 * v, 3 - 2 * u, 5 - 2 * u + 2 * v};
    } else {
        return {u, v, f, f * u + 32768, f * v + 32768, e, 2 * u + 3, 2 * u + 5 - 2 * v};
    }
}

// The walk's point where the walker stands.
template <ScaledAxis axis, bool backwards>
constexpr WalkPoint walk_point_of(const Walker<axis, backwards>& walker) {
    const std::int64_t e = backwards ? walker.test + 4 * walker.u - 2 * walker.v : walker.test;
    return WalkPoint{static_cast<int>(walker.u), static_cast<int>(walker.v), e};
}

// Takes the walker on by one step; gives the mask of v's move: all ones when
// v moves (falls forwards, rises backwards), else 0.
template <ScaledAxis axis, bool backwards>
constexpr std::int64_t take_step(Walker<axis, backwards>& walker) {
    const std::int64_t move = (backwards ? walker.test < 0 : walker.test >= 0) ? 1 : 0;
    walker.test = move != 0 ? walker.test + walker.added : walker.test + walker.kept;
    walker.kept += 2;
    walker.added += 2 + 2 * move;
    const std::int64_t moves = -move;
    const std::int64_t f = walker.fraction;
    if constexpr (backwards) {
        walker.v -= moves;
        walker.v_product += f & moves;
        walker.u_product -= f;
        --walker.u;
    } else {
        walker.v += moves;
        walker.v_product -= f & moves;
        walker.u_product += f;
        ++walker.u;
    }
    return moves;
}

// The offset in pixels of t along an axis: scaled, from its running product,
// where the axis is the one scaled.
template <ScaledAxis along, ScaledAxis axis>
constexpr std::ptrdiff_t offset_along(std::int64_t product, std::int64_t t) {
    if constexpr (along == axis) {
        return static_cast<std::ptrdiff_t>(product >> 16);
    } else {
        return static_cast<std::ptrdiff_t>(t);
    }
}

template <ScaledAxis axis, bool backwards>
constexpr std::ptrdiff_t x_of_u(const Walker<axis, backwards>& walker) {
    return offset_along<ScaledAxis::horizontal, axis>(walker.u_product, walker.u);
}

template <ScaledAxis axis, bool backwards>
constexpr std::ptrdiff_t x_of_v(const Walker<axis, backwards>& walker) {
    return offset_along<ScaledAxis::horizontal, axis>(walker.v_product, walker.v);
}

template <ScaledAxis axis, bool backwards>
constexpr std::ptrdiff_t y_of_u(const Walker<axis, backwards>& walker) {
    return offset_along<ScaledAxis::vertical, axis>(walker.u_product, walker.u);
}

template <ScaledAxis axis, bool backwards>
constexpr std::ptrdiff_t y_of_v(const Walker<axis, backwards>& walker) {
    return offset_along<ScaledAxis::vertical, axis>(walker.v_product, walker.v);
}

namespace walker_checks {

// The fraction an axis of a check is scaled by: none scales nothing.
constexpr std::uint32_t x_fraction(ScaledAxis axis, std::uint32_t fraction) {
    return axis == ScaledAxis::horizontal ? fraction : 65536U;
}

constexpr std::uint32_t y_fraction(ScaledAxis axis, std::uint32_t fraction) {
    return axis == ScaledAxis::vertical ? fraction : 65536U;
}

// Whether the walker stands where the plain walk does, with its offsets.
template <ScaledAxis axis, bool backwards>
constexpr bool stands_at(const Walker<axis, backwards>& walker, const WalkPoint& point, std::uint32_t fraction) {
    const WalkPoint at = walk_point_of(walker);
    return at.u == point.u && at.v == point.v && at.e == point.e &&
           x_of_u(walker) == scale_offset(x_fraction(axis, fraction), point.u) &&
           x_of_v(walker) == scale_offset(x_fraction(axis, fraction), point.v) &&
           y_of_u(walker) == scale_offset(y_fraction(axis, fraction), point.u) &&
           y_of_v(walker) == scale_offset(y_fraction(axis, fraction), point.v);
}

// Walks radius `radius` plainly, and the walker forwards from its start to
// its last point, then backwards from the step before the last to its start:
// both stand where the plain walk does at every step (of which there are
// fewer than `most_steps`).
template <ScaledAxis axis, std::size_t most_steps>
constexpr bool walkers_follow_the_walk(int radius, std::uint32_t fraction) {
    std::array<WalkPoint, most_steps> steps{};
    WalkPoint point = walk_start(radius);
    Walker<axis, false> forwards = walker_at<axis, false>(fraction, point);
    std::size_t count = 0;
    for (; point.u < point.v; ++count) {
        if (!stands_at(forwards, point, fraction)) {
            return false;
        }
        steps.at(count) = point;
        walk_step(point);
        take_step(forwards);
    }
    if (forwards.u != point.u || forwards.v != point.v) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    Walker<axis, true> back = walker_at<axis, true>(fraction, steps.at(count - 1));
    for (std::size_t step = count; step-- > 0; take_step(back)) {
        if (!stands_at(back, steps.at(step), fraction)) {
            return false;
        }
    }
    return true;
}

template <ScaledAxis axis, std::size_t most_steps>
constexpr bool walkers_follow_the_walk(int first_radius, int last_radius, std::uint32_t fraction) {
    for (int radius = first_radius; radius <= last_radius; ++radius) {
        if (!walkers_follow_the_walk<axis, most_steps>(radius, fraction)) {
            return false;
        }
    }
    return true;
}

// Radii up to 64 on each axis, some about 128 and 256, and 1000: within
// what a compiler evaluates of a constant expression.
static_assert(walkers_follow_the_walk<ScaledAxis::none, 48>(0, 64, 65536U));
static_assert(walkers_follow_the_walk<ScaledAxis::none, 184>(253, 259, 65536U));
static_assert(walkers_follow_the_walk<ScaledAxis::none, 712>(1001, 1001, 65536U));
static_assert(walkers_follow_the_walk<ScaledAxis::vertical, 48>(0, 64, 32768U));
static_assert(walkers_follow_the_walk<ScaledAxis::vertical, 96>(127, 130, 21845U));
static_assert(walkers_follow_the_walk<ScaledAxis::vertical, 712>(1000, 1000, 0U));
static_assert(walkers_follow_the_walk<ScaledAxis::horizontal, 48>(0, 64, 43691U));
static_assert(walkers_follow_the_walk<ScaledAxis::horizontal, 184>(255, 257, 65535U));
static_assert(walkers_follow_the_walk<ScaledAxis::horizontal, 712>(1000, 1000, 1U));

}  // namespace walker_checks

}  // namespace korvel
