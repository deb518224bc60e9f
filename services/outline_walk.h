// The octant walk of an outline and its closed forms. The walk starts at
// (u, v) = (0, R) with e = 1 - R; each step adds 1 to u and takes 1 from v
// when e >= 0; it ends at the first step where u >= v.
//
// Every step before the last one keeps two facts that let a writer start the
// walk anywhere without stepping there:
//   v is the least whole v >= 0 with u*u + v*(v + 1) >= R*R, and
//   e = (u + 1)^2 + v*(v - 1) - R*R.
// The last step comes at the least u with u*(2u + 1) >= R*R. Its v may break
// the first fact (the walk may take one last step down), so it is reached by
// one real step from the step before it.
#pragma once

#include <cstdint>

namespace korvel {

struct WalkPoint {
    int u;
    int v;
    std::int64_t e;
};

constexpr WalkPoint walk_start(int radius) { return WalkPoint{0, radius, 1 - static_cast<std::int64_t>(radius)}; }

// One step, written without a branch: whether v falls is as good as random
// along the walk, and a mispredicted branch costs more than the step. The
// mask is all ones (-1) when e >= 0 and 0 otherwise.
constexpr void walk_step(WalkPoint& point) {
    const std::int64_t falls = ~(point.e >> 63);
    point.e += 2 * static_cast<std::int64_t>(point.u) + 3 + ((2 - 2 * static_cast<std::int64_t>(point.v)) & falls);
    point.v += static_cast<int>(falls);
    ++point.u;
}

// The u of the walk's last point.
int last_walk_step(int radius);

// The point of the walk at step u, for 0 <= u < last_walk_step(radius).
WalkPoint walk_point_before_last(int radius, int u);

// The walk's last point; `last_step` is last_walk_step(radius).
WalkPoint last_walk_point(int radius, int last_step);

// A step, or an offset, beyond those of every outline: far past the largest
// radius, and small enough that sums and products of it do not overflow.
inline constexpr std::int64_t beyond_every_step = std::int64_t{1} << 40;

// Over the steps before the last one, where v falls as u grows: the first
// step whose v is at most k, and the last step whose v is at least k. Either
// may lie beyond those steps (beyond_every_step, or below 0) when no step
// qualifies or every step does.
std::int64_t first_step_with_v_at_most(int radius, std::int64_t k);
std::int64_t last_step_with_v_at_least(int radius, std::int64_t k);

}  // namespace korvel
