// Arguments that cannot be drawn end the run with the fatal report of the
// first check that fails, before any pixel is written.
#include <cmath>
#include <string>

#include "platform/headless/headless.h"
#include "tests/ellipse/outline_support.h"

namespace korvel::testing {
namespace {

// One row per argument that cannot be drawn. `error_number` is held against the reference's return
// value and `message` against the text the program prints, so both columns of a row must name the
// same failure.
struct BadCall {
    const char* name;
    platform::DrawingCall call;
    int error_number;
    const char* message;
};

// The last rows carry two faults at once and so fix the order of the checks: a centre of 40000
// with a radius of -1 must give 6, not 5, and a radius of 40000 with colour -2 must give 5, not 6.
// Minus zero compares equal to zero, so a plain "less than 0" test would let it through. The value
// 32767.5 rounds to 32768, one past the range.
std::vector<BadCall> bad_calls() {
    return {
        {"negative radius", real_centre_call(100.0F, 100.0F, -1.0F, 15), 5, "Illegal function call"},
        {"minus zero radius", real_centre_call(100.0F, 100.0F, -0.0F, 15), 5, "Illegal function call"},
        {"minus zero radius, integer centre", integer_centre_call(100, 100, -0.0F, 15), 5, "Illegal function call"},
        {"radius too large", real_centre_call(100.0F, 100.0F, 40000.0F, 15), 6, "Overflow"},
        {"radius rounding past 32767", with_aspect(real_centre_call(100.0F, 100.0F, 32767.5F, 15), 0.5F), 6,
         "Overflow"},
        {"centre x too large", real_centre_call(40000.0F, 100.0F, 10.0F, 15), 6, "Overflow"},
        {"centre y too small", real_centre_call(100.0F, -32768.6F, 10.0F, 15), 6, "Overflow"},
        {"colour -2", real_centre_call(100.0F, 100.0F, 10.0F, -2), 5, "Illegal function call"},
        {"colour -2, integer centre", integer_centre_call(100, 100, 10.0F, -2), 5, "Illegal function call"},
        {"centre checked before radius", real_centre_call(40000.0F, 100.0F, -1.0F, 15), 6, "Overflow"},
        {"colour checked before radius", real_centre_call(100.0F, 100.0F, 40000.0F, -2), 5, "Illegal function call"},
        {"centre not a number", real_centre_call(std::nanf(""), 100.0F, 10.0F, 15), 6, "Overflow"},
    };
}

TEST(OutlineErrors, TheProgramEndsTheRunWithTheReportAndDrawsNothing) {
    for (const BadCall& bad : bad_calls()) {
        SCOPED_TRACE(bad.name);
        fresh_screen();
        bool ended = false;
        // The flag is needed because a draw that simply returned would skip the handler and its
        // exit code check.
        try {
            draw(Drawer::program, bad.call);
        } catch (const headless::RunEnded& end) {
            ended = true;
            EXPECT_EQ(end.exit_code, 255);
        }
        EXPECT_TRUE(ended);
        const std::string& output = headless::state().output;
        // Searching for the message together with " in module" ties it to the report's own
        // wording.
        EXPECT_NE(output.find(std::string(bad.message) + " in module"), std::string::npos) << output;
        EXPECT_EQ(count_pixels_equal_to(0), screen_state().pixels.size());
    }
}

TEST(OutlineErrors, TheReferenceNamesTheSameErrorAndDrawsNothing) {
    for (const BadCall& bad : bad_calls()) {
        SCOPED_TRACE(bad.name);
        fresh_screen();
        ScreenState& screen = screen_state();
        // The reference returns its error number instead of throwing, so no handler is needed
        // here.
        EXPECT_EQ(reference::draw_reference(screen.pixels.data(), bad.call, 15, 1.0F), bad.error_number);
        EXPECT_EQ(count_pixels_equal_to(0), screen.pixels.size());
    }
}

// -32768.5 lies halfway and goes to the even -32768. Only acceptance is checked here, not the
// pixels: the last figure lies wholly off the screen.
TEST(OutlineErrors, EdgesOfTheRangesAreStillDrawn) {
    // Rounded values of exactly -32768 and 32767 fit, and a radius of 32767.4 rounds down.
    const std::vector<platform::DrawingCall> calls = {
        real_centre_call(-32768.5F, 32767.4F, 32767.4F, 15),
        real_centre_call(100.0F, 100.0F, 0.0F, 15),
        integer_centre_call(-32768, 32767, 5.0F, 0),
    };
    for (const platform::DrawingCall& call : calls) {
        fresh_screen();
        EXPECT_NO_THROW(draw(Drawer::program, call));
        EXPECT_EQ(reference::draw_reference(screen_state().pixels.data(), call, 15, 1.0F), 0);
        EXPECT_TRUE(headless::state().output.empty());
    }
}

}  // namespace
}  // namespace korvel::testing
