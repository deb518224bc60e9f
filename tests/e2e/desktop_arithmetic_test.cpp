// The desktop platform's pure arithmetic: the frame clock that paces the
// show, where the picture goes in the window, and which video driver counts
// as a display.
#include <gtest/gtest.h>

#include "platform/frames/frame_clock.h"
#include "platform/linux/display_choice.h"
#include "platform/placement/picture_placement.h"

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

TEST(PictureGeometry, StartingScaleFitsTheDesktopComfortably) {
    EXPECT_EQ(starting_scale(1280, 1024, 0), 1);
    EXPECT_EQ(starting_scale(1920, 1080, 0), 2);
    EXPECT_EQ(starting_scale(3840, 2160, 0), 4);
    EXPECT_EQ(starting_scale(2560, 1440, 0), 2);
    EXPECT_EQ(starting_scale(800, 600, 0), 1);
    EXPECT_EQ(starting_scale(320, 200, 0), 1);
}

void expect_placement(const Placement& got, const Placement& expected, int width, int height) {
    EXPECT_EQ(got.x, expected.x) << width << "x" << height;
    EXPECT_EQ(got.y, expected.y) << width << "x" << height;
    EXPECT_EQ(got.width, expected.width) << width << "x" << height;
    EXPECT_EQ(got.height, expected.height) << width << "x" << height;
}

TEST(PictureGeometry, WholeScaleLetterboxedAndCentredNeverBelowOne) {
    struct Case {
        int width, height;
        Placement expected;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {320, 60, 1280, 960}},
        {1300, 1000, {10, 20, 1280, 960}},
        {1279, 959, {319, 239, 640, 480}},
        // Smaller than the picture: still 1 x, its middle shown.
        {320, 480, {-160, 0, 640, 480}},
        {639, 240, {0, -120, 640, 480}},
    };
    for (const Case& test : cases) {
        expect_placement(place_picture(test.width, test.height, 0), test.expected, test.width, test.height);
    }
}

TEST(PictureGeometry, AGivenWindowSmallerThanThePictureGetsItShrunk) {
    struct Case {
        int width, height;
        Placement expected;
    };
    const Case cases[] = {
        {1300, 1000, {10, 20, 1280, 960}},  // as large as the picture: whole scales
        {640, 480, {0, 0, 640, 480}},
        {320, 240, {0, 0, 320, 240}},
        {400, 200, {67, 0, 266, 199}},  // 4:3 kept, centred
        {200, 400, {0, 125, 200, 150}},
        {639, 480, {0, 0, 639, 479}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& test : cases) {
        expect_placement(fit_picture(test.width, test.height, 0), test.expected, test.width, test.height);
    }
}

TEST(PictureGeometry, AScaleAskedForIsTheLargest) {
    EXPECT_EQ(starting_scale(3840, 2160, 2), 2);
    EXPECT_EQ(starting_scale(3840, 2160, 9), 4);
    EXPECT_EQ(starting_scale(1280, 1024, 3), 1);
    expect_placement(place_picture(1920, 1080, 1), Placement{640, 300, 640, 480}, 1920, 1080);
    expect_placement(place_picture(3840, 2160, 3), Placement{960, 360, 1920, 1440}, 3840, 2160);
    expect_placement(fit_picture(2600, 2000, 2), Placement{660, 520, 1280, 960}, 2600, 2000);
    expect_placement(fit_picture(320, 240, 1), Placement{0, 0, 320, 240}, 320, 240);
}

TEST(DisplayChoice, NoDisplayNamedMeansNoWindow) {
    EXPECT_EQ(sdl_drivers(nullptr, nullptr), "");
    EXPECT_EQ(sdl_drivers("", ""), "");
    EXPECT_EQ(sdl_drivers(nullptr, "wayland"), "");
    EXPECT_EQ(sdl_drivers(nullptr, "wayland,,wayland"), "");
}

// SDL takes X from DISPLAY, or the drivers chosen, but never Wayland.
TEST(DisplayChoice, TriesOnlyTheServersNamed) {
    struct Case {
        const char* display;
        const char* chosen;
        const char* drivers;
    };
    for (const Case& test :
         {Case{":0", nullptr, "x11"}, Case{":1", "", "x11"}, Case{":1", "wayland", "x11"},
          Case{nullptr, "kmsdrm", "kmsdrm"}, Case{":0", "kmsdrm", "kmsdrm"}, Case{":0", "wayland,kmsdrm", "kmsdrm"},
          Case{nullptr, "x11,wayland", "x11"}, Case{nullptr, "wayland,x11,,directfb", "x11,directfb"}}) {
        EXPECT_EQ(sdl_drivers(test.display, test.chosen), test.drivers)
            << (test.display != nullptr ? test.display : "-") << " " << (test.chosen != nullptr ? test.chosen : "-");
    }
}

TEST(DisplayChoice, OnlyRealDriversUnlessChosen) {
    EXPECT_TRUE(driver_shows_picture("x11", nullptr));
    EXPECT_TRUE(driver_shows_picture("wayland", nullptr));
    EXPECT_FALSE(driver_shows_picture("offscreen", nullptr));
    EXPECT_FALSE(driver_shows_picture("dummy", nullptr));
    EXPECT_FALSE(driver_shows_picture("kmsdrm", ""));
    EXPECT_TRUE(driver_shows_picture("KMSDRM", "kmsdrm"));
    // Drawing nowhere a person can see counts as no display, chosen or not.
    EXPECT_FALSE(driver_shows_picture("offscreen", "offscreen"));
    EXPECT_FALSE(driver_shows_picture("dummy", "DUMMY"));
    EXPECT_FALSE(driver_shows_picture("evdev", "evdev"));
    EXPECT_FALSE(driver_shows_picture("dummy", "x11,dummy"));
    EXPECT_FALSE(driver_shows_picture(nullptr, "x11"));
}

}  // namespace
}  // namespace korvel::platform
