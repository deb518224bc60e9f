// Where the picture goes in a window: its scale and its place.
#include "platform/placement/picture_placement.h"

#include <gtest/gtest.h>

namespace korvel::platform {
namespace {

// The largest scale that fits is not taken when it leaves no margin: 2560 x 1440 holds scale 3
// exactly, 1440 / 480, yet starts at 2, and 1280 x 1024 starts at 1 although 1280 / 640 is 2. A
// desktop smaller than the picture still gets 1.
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
    // Half of the space left over goes before the picture, truncated toward zero: 1279 x 959 is
    // one pixel short of scale 2, so x is (1279 - 640) / 2 = 319, while a width of 639 gives -1 /
    // 2 = 0.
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
    // 400 x 200 is bound by its height: 200 * 4 / 3 gives a width of 266, and 266 * 3 / 4 gives
    // back 199, not 200. The 134 columns left over put x at 67.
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

// The last argument is only an upper bound, and 0 sets none: 9 on 3840 x 2160 still gives 4, and 3
// on 1280 x 1024 still gives 1.
TEST(PictureGeometry, AScaleAskedForIsTheLargest) {
    EXPECT_EQ(starting_scale(3840, 2160, 2), 2);
    EXPECT_EQ(starting_scale(3840, 2160, 9), 4);
    EXPECT_EQ(starting_scale(1280, 1024, 3), 1);
    expect_placement(place_picture(1920, 1080, 1), Placement{640, 300, 640, 480}, 1920, 1080);
    expect_placement(place_picture(3840, 2160, 3), Placement{960, 360, 1920, 1440}, 3840, 2160);
    expect_placement(fit_picture(2600, 2000, 2), Placement{660, 520, 1280, 960}, 2600, 2000);
    expect_placement(fit_picture(320, 240, 1), Placement{0, 0, 320, 240}, 320, 240);
}

}  // namespace
}  // namespace korvel::platform
