// The frame clock that paces the show: when to present, how long to sleep.
#include "platform/frames/frame_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korvel::platform {
namespace {

TEST(FrameClock, PresentsOncePerFrameAndSleepsWhileAhead) {
    FrameClock clock{1000000, 0};
    // Within frame 0: nothing to do.
    EXPECT_FALSE(step_frame_clock(clock, 5000, 1000000).present);
    EXPECT_FALSE(step_frame_clock(clock, 16000, 1000000).present);
    // Crossing into frame 1 while real time is at the start: sleep until the
    // boundary, 1/60 s after the start, then present.
    FrameStep step = step_frame_clock(clock, 17000, 1001000);
    EXPECT_TRUE(step.present);
    EXPECT_EQ(step.wake_us, 1000000 + 16667);
    // The same frame again: no second present.
    EXPECT_FALSE(step_frame_clock(clock, 20000, 1016667).present);
    // A jump over several boundaries presents once.
    step = step_frame_clock(clock, 100000, 1016667);
    EXPECT_TRUE(step.present);
    EXPECT_EQ(clock.last_frame, 6);
    EXPECT_FALSE(step_frame_clock(clock, 100001, 1016667).present);
}

TEST(FrameClock, BehindRealTimeDrawsOnWithoutSleeping) {
    FrameClock clock{0, 0};
    const FrameStep step = step_frame_clock(clock, 20000, 30000);
    EXPECT_TRUE(step.present);
    EXPECT_EQ(step.wake_us, 0);
    EXPECT_EQ(clock.start_us, 0);
}

TEST(FrameClock, LetsALargeDebtGo) {
    FrameClock clock{0, 0};
    // Ten seconds behind (a stopped process): present now, and count the
    // following frames from now instead of racing through the debt.
    EXPECT_EQ(step_frame_clock(clock, 20000, 10000000).wake_us, 0);
    EXPECT_EQ(clock.start_us, 10000000 - frame_begin_us(1));
    const FrameStep next = step_frame_clock(clock, 34000, 10000000);
    EXPECT_TRUE(next.present);
    EXPECT_EQ(next.wake_us, clock.start_us + frame_begin_us(2));
}

TEST(FrameClock, FramesAreSixtiethsOfASecond) {
    EXPECT_EQ(frame_of(0), 0);
    EXPECT_EQ(frame_of(16666), 0);
    EXPECT_EQ(frame_of(16667), 1);
    EXPECT_EQ(frame_of(1000000), 60);
    EXPECT_EQ(frame_begin_us(60), 1000000);
    for (std::int64_t frame = 0; frame < 200; ++frame) {
        EXPECT_EQ(frame_of(frame_begin_us(frame)), frame);
        EXPECT_EQ(frame_of(frame_begin_us(frame) - 1), frame - (frame > 0 ? 1 : 0));
    }
}

}  // namespace
}  // namespace korvel::platform
