// The pixel sets of single outlines: small circles, squeezed ellipses, flat
// lines, aspects at and next to 1, rounding of centre and radius, colours.
#include <cmath>
#include <limits>

#include "tests/ellipse/outline_support.h"

namespace korvel::testing {
namespace {

// Checks which pixels a single outline lights, running each test once with the program's drawer
// and once with the reference. The main path is shape_of: it starts a fresh screen, draws one call
// and returns the lit pixels as sorted offsets from a centre, so a figure can be compared with a
// table or with another figure by plain vector equality. The screen is shared state that each
// shape_of wipes, so tests that need two drawings on one screen call draw themselves.
class OutlineShape : public ::testing::TestWithParam<Drawer> {
protected:
    void SetUp() override { fresh_screen(); }

    // The offsets lit by `call` about (cx, cy), drawn on a fresh screen.
    static std::vector<Offset> shape_of(const platform::DrawingCall& call, int cx, int cy) {
        fresh_screen();
        draw(GetParam(), call);
        return lit_offsets(cx, cy);
    }
};

struct SmallCircle {
    float radius;
    std::vector<Offset> quadrant;  // the offsets with both parts 0 or more
    // Size of the whole figure, not four times the quadrant, as points on an axis have fewer
    // mirror images: for radius 2, (2, 0) and (0, 2) give 2 pixels each, (1, 2) and (2, 1) give 4
    // each, 12 in all.
    std::size_t pixel_count;
};

TEST_P(OutlineShape, SmallCirclesLightExactlyTheirPixels) {
    const std::vector<SmallCircle> cases = {
        {0.0F, {{0, 0}}, 1},
        {0.5F, {{0, 0}}, 1},
        {0.6F, {{1, 0}, {0, 1}}, 4},
        {1.0F, {{1, 0}, {0, 1}}, 4},
        {2.0F, {{2, 0}, {0, 2}, {1, 2}, {2, 1}}, 12},
        {3.0F, {{3, 0}, {0, 3}, {1, 3}, {3, 1}, {2, 2}}, 16},
    };
    for (const SmallCircle& c : cases) {
        SCOPED_TRACE(c.radius);
        const std::vector<Offset> lit = shape_of(real_centre_call(100.0F, 50.0F, c.radius, 15), 100, 50);
        EXPECT_EQ(lit, mirrored(c.quadrant));
        EXPECT_EQ(lit.size(), c.pixel_count);
    }
}

TEST_P(OutlineShape, SqueezedEllipsesOfRadiusTen) {
    // Aspect 0.5 halves the height and 2.0 the width, so tall is flat with dx and dy swapped. The
    // 14 quadrant points make 52 pixels: 2 each for the two tips and 4 each for the other 12.
    const std::vector<Offset> flat = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5},  {5, 5},  {6, 4},
                                      {7, 4}, {8, 3}, {9, 2}, {9, 3}, {10, 0}, {10, 1}, {10, 2}};
    const std::vector<Offset> tall = {{0, 10}, {1, 10}, {2, 10}, {2, 9}, {3, 9}, {3, 8}, {4, 7},
                                      {4, 6},  {5, 5},  {5, 4},  {5, 3}, {5, 2}, {5, 1}, {5, 0}};
    const std::vector<Offset> lit_flat =
        shape_of(with_aspect(real_centre_call(200.0F, 200.0F, 10.0F, 15), 0.5F), 200, 200);
    EXPECT_EQ(lit_flat, mirrored(flat));
    EXPECT_EQ(lit_flat.size(), 52U);
    const std::vector<Offset> lit_tall =
        shape_of(with_aspect(real_centre_call(200.0F, 200.0F, 10.0F, 15), 2.0F), 200, 200);
    EXPECT_EQ(lit_tall, mirrored(tall));
    EXPECT_EQ(lit_tall.size(), 52U);
}

TEST_P(OutlineShape, AnAxisSqueezedToNothingGivesAStraightLine) {
    std::vector<Offset> across;
    std::vector<Offset> upright;
    // Built in ascending order, t from -6 to 6, so these 13 offsets match the sorted result of
    // lit_offsets without a sort.
    for (int t = -6; t <= 6; ++t) {
        across.emplace_back(t, 0);
        upright.emplace_back(0, t);
    }
    EXPECT_EQ(shape_of(with_aspect(real_centre_call(300.0F, 200.0F, 6.0F, 15), 0.0F), 300, 200), across);
    // An aspect so large that the horizontal semi-axis rounds to 0.
    EXPECT_EQ(shape_of(with_aspect(real_centre_call(300.0F, 200.0F, 6.0F, 15), 20000.0F), 300, 200), upright);
}

TEST_P(OutlineShape, AspectsAtAndNextToOneDrawTheCircle) {
    const platform::DrawingCall circle = real_centre_call(320.0F, 240.0F, 57.0F, 15);
    const std::vector<Offset> expected = shape_of(circle, 320, 240);
    // Two empty screens would compare equal, so the comparisons below mean nothing unless the
    // circle was drawn.
    ASSERT_FALSE(expected.empty());
    for (const float aspect : {1.0F, std::nextafter(1.0F, 0.0F), std::nextafter(1.0F, 2.0F)}) {
        SCOPED_TRACE(aspect);
        EXPECT_EQ(shape_of(with_aspect(circle, aspect), 320, 240), expected);
    }
    // An aspect a little further from 1 does squeeze the figure.
    EXPECT_NE(shape_of(with_aspect(circle, 0.98F), 320, 240), expected);
}

TEST_P(OutlineShape, ACallWithoutAspectAfterOneWithAspectDrawsACircle) {
    const std::vector<Offset> circle = shape_of(real_centre_call(320.0F, 240.0F, 40.0F, 15), 320, 240);
    // Swapping dx and dy must land on another lit pixel, which an ellipse squeezed on one axis
    // would fail. binary_search relies on lit_offsets having sorted the list.
    for (const auto& [dx, dy] : circle) {
        ASSERT_TRUE(std::binary_search(circle.begin(), circle.end(), Offset{dy, dx})) << dx << "," << dy;
    }
    fresh_screen();
    draw(GetParam(), with_aspect(real_centre_call(320.0F, 240.0F, 40.0F, 15), 3.0F));
    // Takes the ellipse off the screen without going through shape_of, whose fresh_screen would
    // come between the two calls under test.
    clear_screen(test_site);
    draw(GetParam(), real_centre_call(320.0F, 240.0F, 40.0F, 15));
    EXPECT_EQ(lit_offsets(320, 240), circle);
}

TEST_P(OutlineShape, CentresRoundHalvesToEven) {
    const std::vector<Offset> at_10_20 = shape_of(integer_centre_call(10, 20, 3.0F, 15), 10, 20);
    const std::vector<Offset> at_12_22 = shape_of(integer_centre_call(12, 22, 3.0F, 15), 12, 22);
    // 10.5 and 20.5 go down to 10 and 20, 11.5 and 21.5 up to 12 and 22. Rounding halves upwards
    // would fail the first, cutting off the fraction the second.
    EXPECT_EQ(shape_of(real_centre_call(10.5F, 20.5F, 3.0F, 15), 10, 20), at_10_20);
    EXPECT_EQ(shape_of(real_centre_call(11.5F, 21.5F, 3.0F, 15), 12, 22), at_12_22);
    EXPECT_EQ(shape_of(real_centre_call(10.4F, 19.6F, 3.0F, 15), 10, 20), at_10_20);
}

TEST_P(OutlineShape, RadiiRoundHalvesToEven) {
    struct Case {
        float given;
        float whole;
    };
    for (const Case c : {Case{1.5F, 2.0F}, Case{2.5F, 2.0F}, Case{3.5F, 4.0F}, Case{4.4F, 4.0F}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(shape_of(real_centre_call(100.0F, 100.0F, c.given, 15), 100, 100),
                  shape_of(real_centre_call(100.0F, 100.0F, c.whole, 15), 100, 100));
    }
    // Radii 3 and 4 must differ, or the 3.5 case could not tell which way it was rounded.
    EXPECT_NE(shape_of(real_centre_call(100.0F, 100.0F, 3.0F, 15), 100, 100),
              shape_of(real_centre_call(100.0F, 100.0F, 4.0F, 15), 100, 100));
}

TEST_P(OutlineShape, ColoursAboveFifteenAndTheForegroundDrawInFifteen) {
    const platform::DrawingCall shape = with_aspect(real_centre_call(150.0F, 150.0F, 25.0F, 15), 0.7F);
    const std::vector<Offset> expected = shape_of(shape, 150, 150);
    for (const int colour : {16, 255, -1}) {
        SCOPED_TRACE(colour);
        platform::DrawingCall call = shape;
        call.colour = colour;
        EXPECT_EQ(shape_of(call, 150, 150), expected);
        // shape_of sees only that pixels are not 0; a count of 15s equal to the size of the figure
        // shows that each lit pixel has that colour.
        EXPECT_EQ(count_pixels_equal_to(15), expected.size());
    }
    platform::DrawingCall dim = shape;
    dim.colour = 9;
    EXPECT_EQ(shape_of(dim, 150, 150), expected);
    EXPECT_EQ(count_pixels_equal_to(9), expected.size());
}

TEST_P(OutlineShape, DrawingAgainInBlackErasesOnlyTheFigure) {
    // The last two run over the edge: the second reaches 90 / 2.5 = 36 to each side of x = 620,
    // the third has its centre left of the screen. Clipping must be the same in both colours.
    const std::vector<platform::DrawingCall> figures = {
        with_aspect(real_centre_call(300.0F, 200.0F, 37.0F, 15), 0.7F),
        with_aspect(real_centre_call(620.0F, 10.0F, 90.0F, 12), 2.5F),
        real_centre_call(-30.0F, 470.0F, 64.0F, 16),
    };
    for (const platform::DrawingCall& figure : figures) {
        SCOPED_TRACE(figure.radius);
        // The figure's own pixels, lit on an empty screen.
        fresh_screen();
        platform::DrawingCall lit = figure;
        lit.colour = 15;
        draw(GetParam(), lit);
        const auto mask = screen_state().pixels;

        fresh_screen();
        auto& pixels = screen_state().pixels;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Values run from 1 to 15, so a 0 can come only from erasing: i = 0 gives 1, i = 1
            // gives 8, i = 640 gives 1 + 4483 % 15 = 14.
            pixels[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 640 * 3) % 15);
        }
        const auto before = pixels;
        draw(GetParam(), figure);
        platform::DrawingCall erase = figure;
        erase.colour = 0;
        draw(GetParam(), erase);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(pixels[i], mask[i] != 0 ? 0 : before[i]) << "pixel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drawers, OutlineShape, ::testing::Values(Drawer::program, Drawer::reference), drawer_name);

}  // namespace
}  // namespace korvel::testing
