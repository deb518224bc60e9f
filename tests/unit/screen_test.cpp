/*
 * Checks the screen's state after the mode is set, set again, refused or unavailable, and after a
 * clear. Tests write marks straight into screen_state(), make one call and look at what stayed.
 * Calls that end the run go through exit_code_of, and the message they leave is read from
 * headless::state().output.
 */
#include "services/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/headless/headless.h"
#include "services/ellipse.h"
#include "services/run.h"
#include "show/show.h"
#include "tests/support/fresh_run.h"
#include "tests/support/run_end.h"

namespace korvel {
namespace {

using testing::exit_code_of;

bool all_pixels_are(std::uint8_t colour) {
    const auto& pixels = screen_state().pixels;
    return std::all_of(pixels.begin(), pixels.end(), [colour](std::uint8_t p) { return p == colour; });
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { testing::fresh_run(); }
};

TEST_F(ScreenTest, SetUpGivesABlackScreenWithTheDefaultPalette) {
    start_up();
    set_screen_mode(graphics_mode, testing::test_site);
    clear_screen(testing::test_site);
    const ScreenState& screen = screen_state();
    EXPECT_TRUE(all_pixels_are(0));
    EXPECT_EQ(screen.foreground_colour, 15);
    EXPECT_EQ(screen.background_colour, 0);
    EXPECT_EQ(screen.default_aspect, 1.0F);
    EXPECT_EQ(screen.text_row, 1);
    EXPECT_EQ(screen.text_column, 1);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(screen.palette[i].red, default_palette[i].red) << i;
        EXPECT_EQ(screen.palette[i].green, default_palette[i].green) << i;
        EXPECT_EQ(screen.palette[i].blue, default_palette[i].blue) << i;
    }
    EXPECT_TRUE(headless::state().picture_open);
    EXPECT_TRUE(start_record().screen_used);
    // A call that names no colour draws in 15.
    draw_ellipse(100.0F, 100.0F, 0.0F, foreground, testing::test_site);
    // Pixels are stored row by row, so (100, 100) is found at 100 * screen_width + 100; with
    // radius 0 the centre itself is lit.
    EXPECT_EQ(screen.pixels[100 * screen_width + 100], 15);
}

TEST_F(ScreenTest, PaletteLevels) {
    EXPECT_EQ(default_palette[6].red, 42);
    EXPECT_EQ(default_palette[6].green, 21);
    EXPECT_EQ(default_palette[6].blue, 0);
    // Palette levels go up to 63 and are spread over 0 to 255: 21 * 255 / 63 = 85, and 42 gives
    // 170.
    EXPECT_EQ(level_8bit(21), 85);
    EXPECT_EQ(level_8bit(42), 170);
    EXPECT_EQ(level_8bit(63), 255);
}

TEST_F(ScreenTest, SecondSetScreenModeLeavesThePicture) {
    set_screen_mode(graphics_mode, testing::test_site);
    // Both marks are made between two calls for the same mode; a second call that set the screen
    // up afresh would lose them.
    screen_state().pixels[1234] = 9;
    screen_state().text_row = 5;
    set_screen_mode(graphics_mode, testing::test_site);
    EXPECT_EQ(screen_state().pixels[1234], 9);
    EXPECT_EQ(screen_state().text_row, 5);
}

TEST_F(ScreenTest, ClearScreenKeepsPaletteAndDrawingState) {
    set_screen_mode(graphics_mode, testing::test_site);
    // Pixels and text position are moved off their starting values first, so that the checks below
    // cannot pass on an untouched screen.
    std::fill(screen_state().pixels.begin(), screen_state().pixels.end(), std::uint8_t{7});
    screen_state().text_row = 9;
    screen_state().text_column = 4;
    clear_screen(testing::test_site);
    EXPECT_TRUE(all_pixels_are(0));
    EXPECT_EQ(screen_state().text_row, 1);
    EXPECT_EQ(screen_state().text_column, 1);
    EXPECT_EQ(screen_state().foreground_colour, 15);
    EXPECT_EQ(screen_state().default_aspect, 1.0F);
    EXPECT_EQ(screen_state().palette[6].green, 21);
}

TEST_F(ScreenTest, ModesOtherThanTheGraphicsModeAreIllegal) {
    // Each half of the call site is printed as four hex digits, so this made-up pair can be
    // recognised in the message.
    EXPECT_EQ(exit_code_of([] { set_screen_mode(13, CallSite{0x0BAD, 0xC0DE}); }), 255);
    EXPECT_EQ(headless::state().output, "\r\nIllegal function call in module KORVEL   at address 0BAD:C0DE\r\n");
    EXPECT_FALSE(headless::state().picture_open);
}

TEST_F(ScreenTest, NoDisplayEndsTheRunBeforeAnythingIsDrawn) {
    headless::state().display_available = false;
    headless::state().keep_drawing_calls = true;
    start_up();
    EXPECT_EQ(exit_code_of([] { run_show(); }), 255);
    // The show's own place for setting the mode, the same in every build.
    EXPECT_EQ(headless::state().output, "\r\nIllegal function call in module KORVEL   at address 0010:0014\r\n");
    // Both counts at zero show that the mode is set before the show first reads the clock or
    // draws.
    EXPECT_EQ(headless::state().drawing_call_count, 0U);
    EXPECT_EQ(headless::state().clock_reads, 0U);
    // start_up had quietened the interrupt keys; a run that ends in failure has to give them back
    // as well.
    EXPECT_FALSE(headless::state().interrupt_keys_quiet);
}

}  // namespace
}  // namespace korvel
