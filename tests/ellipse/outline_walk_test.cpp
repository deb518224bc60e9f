// The closed forms that let the writer start the octant walk part-way agree
// with the walk itself, step by step.
#include "services/outline_walk.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace korvel
