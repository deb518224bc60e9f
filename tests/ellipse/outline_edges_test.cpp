// Figures that cross the edges of the screen or lie wholly off it: the points
// off the screen are skipped, nothing wraps round to the other side.
#include "tests/ellipse/outline_support.h"

namespace korvel::testing {
namespace {

class OutlineAtEdges : public ::testing::TestWithParam<Drawer> {
protected:
    void SetUp() override { fresh_screen(); }

    // The offsets of the whole figure, drawn about the middle of the screen.
    static std::vector<Offset> whole_figure(float radius, int colour) {
        fresh_screen();
        draw(GetParam(), integer_centre_call(320, 240, radius, colour));
        return lit_offsets(320, 240);
    }

    // The offsets of `whole` that land on the screen about (cx, cy).
    static std::vector<Offset> on_screen_part(const std::vector<Offset>& whole, int cx, int cy) {
        std::vector<Offset> part;
        for (const auto& [dx, dy] : whole) {
            const int x = cx + dx;
            const int y = cy + dy;
            if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) {
                part.emplace_back(dx, dy);
            }
        }
        return part;
    }
};

TEST_P(OutlineAtEdges, ACircleInTheBottomRightCornerIsCutAtTheEdges) {
    const std::vector<Offset> whole = whole_figure(20.0F, 15);
    fresh_screen();
    draw(GetParam(), real_centre_call(630.0F, 470.0F, 20.0F, 15));
    const std::vector<Offset> lit = lit_offsets(630, 470);
    EXPECT_EQ(lit, on_screen_part(whole, 630, 470));
    EXPECT_LT(lit.size(), whole.size());
    for (int x = 0; x < screen_width; ++x) {
        EXPECT_EQ(pixel_at(x, 0), 0) << "top row, x " << x;
    }
    for (int y = 0; y < screen_height; ++y) {
        EXPECT_EQ(pixel_at(0, y), 0) << "left column, y " << y;
    }
}

TEST_P(OutlineAtEdges, ACircleLeftOfTheScreenShowsOnlyItsRightPart) {
    draw(GetParam(), real_centre_call(-100.0F, 240.0F, 50.0F, 15));
    EXPECT_EQ(count_pixels_equal_to(0), screen_state().pixels.size());

    const std::vector<Offset> whole = whole_figure(150.0F, 15);
    fresh_screen();
    draw(GetParam(), real_centre_call(-100.0F, 240.0F, 150.0F, 15));
    const std::vector<Offset> lit = lit_offsets(-100, 240);
    EXPECT_EQ(lit, on_screen_part(whole, -100, 240));
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(lit.front().first, 100);  // from x = 0
    EXPECT_EQ(lit.back().first, 150);   // to x = 50
}

TEST_P(OutlineAtEdges, ACircleRoundTheWholeScreenWritesNothing) {
    draw(GetParam(), integer_centre_call(320, 240, 1000.0F, 15));
    draw(GetParam(), with_aspect(integer_centre_call(320, 240, 1000.0F, 15), 0.8F));
    draw(GetParam(), real_centre_call(-32768.0F, 32767.0F, 20000.0F, 15));
    EXPECT_EQ(count_pixels_equal_to(0), screen_state().pixels.size());
}

TEST_P(OutlineAtEdges, HugeRadiiStayOnTheScreen) {
    // Radii whose decision value would not fit 16 bits, placed so that parts
    // of their outlines cross the screen.
    const std::vector<platform::DrawingCall> calls = {
        real_centre_call(-16000.0F, 240.0F, 16320.0F, 15),
        real_centre_call(320.0F, 32767.0F, 32767.0F, 15),
        with_aspect(real_centre_call(320.0F, -20000.0F, 32767.0F, 15), 0.62F),
        with_aspect(integer_centre_call(25525, 240, 32767.0F, 15), 1.3F),
    };
    for (const platform::DrawingCall& call : calls) {
        SCOPED_TRACE(call.radius);
        fresh_screen();
        draw(GetParam(), call);
        EXPECT_GT(count_pixels_equal_to(15), 0U);
    }
}

INSTANTIATE_TEST_SUITE_P(Drawers, OutlineAtEdges, ::testing::Values(Drawer::program, Drawer::reference), drawer_name);

}  // namespace
}  // namespace korvel::testing
