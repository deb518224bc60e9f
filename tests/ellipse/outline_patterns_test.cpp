// Outlines of consecutive radii about one centre: the gaps they leave between
// them are part of the picture.
#include <string>

#include "tests/ellipse/outline_support.h"

namespace korvel::testing {
namespace {

class OutlinePattern : public ::testing::TestWithParam<Drawer> {
protected:
    void SetUp() override { fresh_screen(); }
};

// The rings are drawn over one another without clearing, so a pixel stays 0 only if no radius from
// 1 to 130 lights it. Radius 1 lights (1, 0) and radius 2 lights (1, 2) and (2, 1), which leaves
// (1, 1) between them.
TEST_P(OutlinePattern, RingGrowthLeavesItsFixedGaps) {
    for (int radius = 1; radius <= 130; ++radius) {
        draw(GetParam(), real_centre_call(300.0F, 250.0F, static_cast<float>(radius), 15));
    }
    EXPECT_EQ(pixel_at(300, 250), 0);
    for (const auto& [dx, dy] : mirrored({{1, 1}, {2, 4}, {4, 2}})) {
        EXPECT_EQ(pixel_at(300 + dx, 250 + dy), 0) << dx << "," << dy;
    }
    for (const auto& [dx, dy] : mirrored({{1, 0}, {0, 1}, {3, 3}})) {
        EXPECT_EQ(pixel_at(300 + dx, 250 + dy), 15) << dx << "," << dy;
    }
}

// `untouched` counts the pixels still 0 after the whole run. `aspect` is not read when
// `has_aspect` is false.
struct Wipe {
    bool has_aspect;
    float aspect;
    std::size_t untouched;
};

// GoogleTest uses this to print the parameter in its messages, and finds it because it shares a
// namespace with Wipe.
std::ostream& operator<<(std::ostream& out, const Wipe& wipe) {
    if (wipe.has_aspect) {
        return out << "aspect " << wipe.aspect;
    }
    return out << "no aspect";
}

// Test names cannot hold a dot, so 0.5 is spelled out; cast to int it would read "aspect_0".
std::string wipe_name(const ::testing::TestParamInfo<std::tuple<Drawer, Wipe>>& info) {
    const auto& [drawer, wipe] = info.param;
    std::string name = drawer == Drawer::program ? "program_" : "reference_";
    if (!wipe.has_aspect) {
        return name + "no_aspect";
    }
    return name + (wipe.aspect == 0.5F ? "aspect_half" : "aspect_" + std::to_string(static_cast<int>(wipe.aspect)));
}

class OutlineWipe : public ::testing::TestWithParam<std::tuple<Drawer, Wipe>> {
protected:
    void SetUp() override { fresh_screen(); }
};

// A thousand radii are enough even for the narrowest figure: with aspect 3 the top left corner,
// 320 across and 240 up from the centre, is reached at the root of 960 squared plus 240 squared,
// about 990.
TEST_P(OutlineWipe, RadiiOneToAThousandLeaveTheirCountOfPixelsUntouched) {
    const auto& [drawer, wipe] = GetParam();
    for (int radius = 1; radius <= 1000; ++radius) {
        platform::DrawingCall call = integer_centre_call(320, 240, static_cast<float>(radius), 15);
        if (wipe.has_aspect) {
            call = with_aspect(call, wipe.aspect);
        }
        draw(drawer, call);
    }
    EXPECT_EQ(count_pixels_equal_to(0), wipe.untouched);
    // Where one pixel is left, this pins it to the centre. The row that expects 0 has to have the
    // centre lit as well.
    if (wipe.untouched != 0) {
        EXPECT_EQ(pixel_at(320, 240), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Drawers, OutlinePattern, ::testing::Values(Drawer::program, Drawer::reference), drawer_name);

INSTANTIATE_TEST_SUITE_P(Wipes, OutlineWipe,
                         ::testing::Combine(::testing::Values(Drawer::program, Drawer::reference),
                                            ::testing::Values(Wipe{false, 1.0F, 34635}, Wipe{true, 0.5F, 1},
                                                              Wipe{true, 2.0F, 1}, Wipe{true, 3.0F, 0})),
                         wipe_name);

}  // namespace
}  // namespace korvel::testing
