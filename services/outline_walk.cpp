#include "services/outline_walk.h"

#include <cmath>

namespace korvel {
namespace {

std::int64_t square(std::int64_t value) { return value * value; }

// The least s >= 0 with s * s >= n.
std::int64_t ceil_sqrt(std::int64_t n) {
    if (n <= 0) {
        return 0;
    }
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (s > 0 && square(s - 1) >= n) {
        --s;
    }
    while (square(s) < n) {
        ++s;
    }
    return s;
}

// The least v >= 0 with v * (v + 1) >= n, found from a guess at it.
std::int64_t least_v_reaching_from(std::int64_t n, std::int64_t v) {
    if (n <= 0) {
        return 0;
    }
    while (v > 0 && (v - 1) * v >= n) {
        --v;
    }
    while (v * (v + 1) < n) {
        ++v;
    }
    return v;
}

// The point of the walk at step u, before its last, whose v is the least
// with u^2 + v (v + 1) >= R^2, found from a guess at v.
WalkPoint walk_point_from(int radius, std::int64_t u, std::int64_t guess) {
    const std::int64_t v = least_v_reaching_from(square(radius) - square(u), guess);
    return WalkPoint{static_cast<int>(u), static_cast<int>(v), square(u + 1) + v * (v - 1) - square(radius)};
}

}  // namespace

int last_walk_step(int radius) {
    // The least u with 2u^2 + u >= R^2 lies within one of R / sqrt(2) - 1/4;
    // 46341 / 65536 is 1 / sqrt(2) to within 2^-17, so the estimate below is
    // at most a step or two away from it for any radius.
    const std::int64_t target = square(radius);
    std::int64_t u = (std::int64_t{radius} * 46341) >> 16;
    while (u > 0 && (u - 1) * (2 * (u - 1) + 1) >= target) {
        --u;
    }
    while (u * (2 * u + 1) < target) {
        ++u;
    }
    return static_cast<int>(u);
}

WalkPoint walk_point_before_last(int radius, int u) {
    const std::int64_t reach = square(radius) - square(u);
    return walk_point_from(radius, u,
                           reach <= 0 ? 0 : static_cast<std::int64_t>(std::sqrt(static_cast<double>(reach))));
}

WalkPoint last_walk_point(int radius, int last_step) {
    if (last_step == 0) {
        return walk_start(radius);
    }
    // At the step before the last one v lies just above u, a step or two
    // from it: no square root is needed to find it.
    WalkPoint point = walk_point_from(radius, last_step - 1, last_step - 1);
    walk_step(point);
    return point;
}

std::int64_t first_step_with_v_at_most(int radius, std::int64_t k) {
    if (k < 0) {
        return beyond_every_step;
    }
    if (k >= radius) {
        return 0;
    }
    return ceil_sqrt(square(radius) - square(k) - k);
}

std::int64_t last_step_with_v_at_least(int radius, std::int64_t k) {
    if (k <= 0) {
        return beyond_every_step;
    }
    if (k > radius) {
        return -1;
    }
    const std::int64_t limit = square(radius) - square(k) + k;  // u * u must stay below it
    return limit <= 0 ? -1 : ceil_sqrt(limit) - 1;
}

}  // namespace korvel
