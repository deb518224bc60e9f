// The closed forms that let the writer start the octant walk part-way agree
// with the walk itself, step by step.
#include "services/outline_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ranges>
#include <vector>

#include "services/outline_walker.h"

namespace korvel {
namespace {

// Walks radius `radius` step by step and checks every closed form on the way.
void expect_closed_forms_hold(int radius) {
    SCOPED_TRACE(radius);
    const int last = last_walk_step(radius);
    WalkPoint point = walk_start(radius);
    int steps_checked = 0;
    while (point.u < point.v) {
        const WalkPoint jumped = walk_point_before_last(radius, point.u);
        ASSERT_EQ(jumped.v, point.v) << "u " << point.u;
        ASSERT_EQ(jumped.e, point.e) << "u " << point.u;
        // v falls as u grows: the first step with v at most point.v, and the
        // last with v at least point.v, bracket this step.
        ASSERT_LE(first_step_with_v_at_most(radius, point.v), point.u);
        ASSERT_GE(last_step_with_v_at_least(radius, point.v), point.u);
        if (point.u > 0) {
            ASSERT_GT(first_step_with_v_at_most(radius, point.v - 1), point.u - 1);
        }
        ASSERT_LT(last_step_with_v_at_least(radius, point.v + 1), point.u);
        walk_step(point);
        ++steps_checked;
    }
    ASSERT_EQ(point.u, last);
    const WalkPoint final_point = last_walk_point(radius, last);
    EXPECT_EQ(final_point.u, point.u);
    EXPECT_EQ(final_point.v, point.v);
    EXPECT_EQ(steps_checked, last);
}

TEST(OutlineWalk, ClosedFormsMatchTheWalkForEveryRadiusUpToTwoThousand) {
    for (int radius = 0; radius <= 2000; ++radius) {
        expect_closed_forms_hold(radius);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(OutlineWalk, ClosedFormsMatchTheWalkForTheLargestRadii) {
    for (const int radius : {16556, 16557, 16558, 23169, 23170, 32766, 32767}) {
        expect_closed_forms_hold(radius);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// Walks radius `radius` plainly, then the writers' walker forwards from the
// start and backwards from the step before the last, on a scaled axis:
// each stands where the plain walk does at every step, with its offsets
// what scale_offset gives.
template <ScaledAxis axis>
void expect_walkers_follow_the_walk(int radius, std::uint32_t fraction) {
    SCOPED_TRACE(::testing::Message() << "radius " << radius << " fraction " << fraction);
    std::vector<WalkPoint> steps;
    for (WalkPoint point = walk_start(radius); point.u < point.v; walk_step(point)) {
        steps.push_back(point);
    }
    const auto expect_at = [fraction](const auto& walker, const WalkPoint& point) {
        const std::uint32_t x_fraction = axis == ScaledAxis::horizontal ? fraction : 65536U;
        const std::uint32_t y_fraction = axis == ScaledAxis::vertical ? fraction : 65536U;
        const WalkPoint at = walk_point_of(walker);
        ASSERT_EQ(at.u, point.u);
        ASSERT_EQ(at.v, point.v) << "u " << point.u;
        ASSERT_EQ(at.e, point.e) << "u " << point.u;
        ASSERT_EQ(x_of_u(walker), scale_offset(x_fraction, point.u)) << "u " << point.u;
        ASSERT_EQ(x_of_v(walker), scale_offset(x_fraction, point.v)) << "u " << point.u;
        ASSERT_EQ(y_of_u(walker), scale_offset(y_fraction, point.u)) << "u " << point.u;
        ASSERT_EQ(y_of_v(walker), scale_offset(y_fraction, point.v)) << "u " << point.u;
    };
    Walker<axis, false> forwards = walker_at<axis, false>(fraction, walk_start(radius));
    for (const WalkPoint& point : steps) {
        expect_at(forwards, point);
        take_step(forwards);
    }
    const WalkPoint last = last_walk_point(radius, last_walk_step(radius));
    EXPECT_EQ(walk_point_of(forwards).u, last.u);
    EXPECT_EQ(walk_point_of(forwards).v, last.v);
    if (steps.empty()) {
        return;
    }
    Walker<axis, true> back = walker_at<axis, true>(fraction, steps.back());
    for (const WalkPoint& step : std::ranges::reverse_view(steps)) {
        expect_at(back, step);
        take_step(back);
    }
}

TEST(OutlineWalker, FollowsTheWalkBothWaysOnEitherScaledAxis) {
    struct Case {
        int radius;
        std::uint32_t fraction;
    };
    const std::vector<Case> cases{{1999, 65536U},  {2000, 32768U},  {16557, 43691U},
                                  {23170, 21845U}, {32767, 65535U}, {32767, 1U}};
    for (const Case& sample : cases) {
        expect_walkers_follow_the_walk<ScaledAxis::none>(sample.radius, 65536U);
        expect_walkers_follow_the_walk<ScaledAxis::vertical>(sample.radius, sample.fraction);
        expect_walkers_follow_the_walk<ScaledAxis::horizontal>(sample.radius, sample.fraction);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace korvel
