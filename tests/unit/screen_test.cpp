/*
 * Runs the screen services on the headless platform: setting the mode, clearing, the palette, the
 * report of a fatal error and the ways a run can end. The screen, the last call site and the
 * platform's records are shared state, so each test begins with fresh_run and then calls start_up
 * and set_screen_mode as far as it needs them. A run's end is thrown instead of leaving the
 * process, so a test can go on to check the output, the keys left over and whether the picture was
 * closed. Only the death test at the end lets a process really exit.
 */
#include "services/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <source_location>
#include <string>

#include "platform/headless/headless.h"
#include "services/ellipse.h"
#include "show/show.h"
#include "tests/support/fresh_run.h"
#include "tests/support/run_end.h"

namespace korvel {
namespace {

std::string location_of(const std::source_location& where) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(where.line()),
                  static_cast<unsigned>(where.column()));
    return text;
}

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
    set_screen_mode(graphics_mode);
    clear_screen();
    // This is a reference to the shared state, so it also shows the pixel drawn further down.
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
    draw_ellipse(100.0F, 100.0F, 0.0F, foreground);
    // Radius 0 leaves just the centre point, found at row 100 times the width plus column 100.
    EXPECT_EQ(screen.pixels[100 * screen_width + 100], 15);
}

TEST_F(ScreenTest, PaletteLevels) {
    EXPECT_EQ(default_palette[6].red, 42);
    EXPECT_EQ(default_palette[6].green, 21);
    EXPECT_EQ(default_palette[6].blue, 0);
    // These levels are one third, two thirds and all of 63, so they scale to exactly the same
    // parts of 255, with no rounding.
    EXPECT_EQ(level_8bit(21), 85);
    EXPECT_EQ(level_8bit(42), 170);
    EXPECT_EQ(level_8bit(63), 255);
}

TEST_F(ScreenTest, SecondSetScreenModeLeavesThePicture) {
    set_screen_mode(graphics_mode);
    // The pixel and the text row serve as traces: setting the same mode again must not clear the
    // picture or move the text position.
    screen_state().pixels[1234] = 9;
    screen_state().text_row = 5;
    set_screen_mode(graphics_mode);
    EXPECT_EQ(screen_state().pixels[1234], 9);
    EXPECT_EQ(screen_state().text_row, 5);
}

TEST_F(ScreenTest, ClearScreenKeepsPaletteAndDrawingState) {
    set_screen_mode(graphics_mode);
    // The picture and text position are moved away from their starting values first; otherwise a
    // clear_screen that did nothing would pass.
    std::fill(screen_state().pixels.begin(), screen_state().pixels.end(), std::uint8_t{7});
    screen_state().text_row = 9;
    screen_state().text_column = 4;
    clear_screen();
    EXPECT_TRUE(all_pixels_are(0));
    EXPECT_EQ(screen_state().text_row, 1);
    EXPECT_EQ(screen_state().text_column, 1);
    EXPECT_EQ(screen_state().foreground_colour, 15);
    EXPECT_EQ(screen_state().default_aspect, 1.0F);
    EXPECT_EQ(screen_state().palette[6].green, 21);
}

TEST_F(ScreenTest, ModesOtherThanTheGraphicsModeAreIllegal) {
    // The same location is passed to the call and used for the expected text, so the report must
    // name the caller's place and not one inside set_screen_mode.
    const auto where = std::source_location::current();
    EXPECT_EQ(exit_code_of([&] { set_screen_mode(13, where); }), 255);
    EXPECT_EQ(headless::state().output,
              "\r\nIllegal function call in module KORVEL   at address " + location_of(where) + "\r\n");
    EXPECT_FALSE(headless::state().picture_open);
}

TEST_F(ScreenTest, NoDisplayEndsTheRunBeforeAnythingIsDrawn) {
    headless::state().display_available = false;
    headless::state().keep_drawing_calls = true;
    start_up();
    EXPECT_EQ(exit_code_of([] { run_show(); }), 255);
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    // The address is left out, as it depends on a call inside run_show.
    EXPECT_EQ(headless::state().output.rfind("\r\nIllegal function call in module KORVEL   at address ", 0), 0U);
    EXPECT_EQ(headless::state().drawing_call_count, 0U);
    // No clock reading means that the run ended before the show took its first seed.
    EXPECT_EQ(headless::state().clock_reads, 0U);
    EXPECT_FALSE(headless::state().interrupt_keys_quiet);
}

TEST_F(ScreenTest, ReportNamesTheMessageForEachErrorNumber) {
    struct Case {
        int error_number;
        const char* message;
    };
    // Only 5, 6 and 11 have a text of their own; other numbers, 0 and 255 among them, get the
    // general one.
    const Case cases[] = {
        {5, "Illegal function call"}, {6, "Overflow"},          {11, "Division by zero"},
        {0, "Unprintable error"},     {7, "Unprintable error"}, {255, "Unprintable error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fatal_report(c.error_number, CallSite{0x2A, 0xB}),
                  std::string("\r\n") + c.message + " in module KORVEL   at address 002A:000B\r\n");
    }
    EXPECT_EQ(fatal_report(5, CallSite{0xBEEF, 0x1234}),
              "\r\nIllegal function call in module KORVEL   at address BEEF:1234\r\n");
}

TEST_F(ScreenTest, FailRunAwayFromTheConsoleWritesOnlyTheReport) {
    struct Case {
        bool input_console;
        bool output_console;
    };
    // The pair with both consoles present is left out because it brings up the prompt. One
    // redirected side is enough to suppress it.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        testing::fresh_run();
        headless::state().input_console = c.input_console;
        headless::state().output_console = c.output_console;
        headless::state().keys.push_back(platform::Key{'a', 0x1E});
        start_up();
        set_screen_mode(graphics_mode);
        // fail_run is given no location and reports the last one noted, so the site is noted and
        // read back before the run ends.
        note_call_site(std::source_location::current());
        const CallSite site = last_call_site();
        EXPECT_EQ(exit_code_of([] { fail_run(6); }), 255);
        EXPECT_EQ(headless::state().output, fatal_report(6, site));
        EXPECT_EQ(headless::state().keys.size(), 1U) << "no key may be taken away from the console";
        EXPECT_FALSE(headless::state().picture_open);
        EXPECT_FALSE(headless::state().interrupt_keys_quiet);
    }
}

TEST_F(ScreenTest, FailRunAtTheConsolePromptsAndWaitsForOneKey) {
    headless::state().input_console = true;
    headless::state().output_console = true;
    // Keys typed before the prompt are discarded and do not answer it.
    headless::state().keys.push_back(platform::Key{'x', 0x2D});
    headless::state().keys.push_back(platform::Key{0, 0x48});
    // Keys in the other list are already waiting when the run fails; this one arrives only once
    // the prompt waits. That keeps discarded keys apart from the answer.
    headless::state().keys_for_wait.push_back(platform::Key{' ', 0x39});
    start_up();
    set_screen_mode(graphics_mode);
    note_call_site(std::source_location::current());
    const CallSite site = last_call_site();
    EXPECT_EQ(exit_code_of([] { fail_run(5); }), 255);
    EXPECT_EQ(headless::state().output, fatal_report(5, site) + "\r\nHit any key to return to system\r\n");
    EXPECT_TRUE(headless::state().keys.empty());
    EXPECT_TRUE(headless::state().keys_for_wait.empty()) << "the answering key was not awaited";
    // The report was also drawn over the picture, before the picture closed.
    ASSERT_EQ(headless::state().drawn_text.size(), 2U);
    // Cuts the two line-break characters from each end of the report, hence the size less 4: the
    // picture gets the bare line, while the console text keeps its breaks.
    EXPECT_EQ(headless::state().drawn_text[0], fatal_report(5, site).substr(2, fatal_report(5, site).size() - 4));
    EXPECT_EQ(headless::state().drawn_text[1], "Hit any key to return to system");
    EXPECT_FALSE(headless::state().picture_open);
}

TEST_F(ScreenTest, TerminationSignalDuringThePromptEndsByThatSignal) {
    headless::state().input_console = true;
    headless::state().output_console = true;
    // No key is queued to answer the prompt, so the wait must notice the signal to end at all.
    headless::state().happenings.push_back(platform::Happening::terminate_signal);
    start_up();
    set_screen_mode(graphics_mode);
    try {
        fail_run(5);
        FAIL();
    } catch (const headless::RunEnded& ended) {
        EXPECT_EQ(ended.signal_number, SIGTERM);
    }
    EXPECT_FALSE(headless::state().interrupt_keys_quiet);
}

TEST_F(ScreenTest, HappeningsEndTheRunTheirOwnWay) {
    set_screen_mode(graphics_mode);
    EXPECT_EQ(exit_code_of([] { handle_happening(platform::Happening::window_closed); }), 0);
    EXPECT_EQ(headless::state().output, "");

    // The run above has ended and closed its picture, so the second happening needs a new start.
    testing::fresh_run();
    set_screen_mode(graphics_mode);
    EXPECT_EQ(exit_code_of([] { handle_happening(platform::Happening::display_lost); }), 255);
    EXPECT_NE(headless::state().output.find("Illegal function call"), std::string::npos);

    handle_happening(platform::Happening::nothing);  // returns
}

TEST_F(ScreenTest, LeaveRunPutsEverythingBack) {
    struct sigaction before {};
    // With no new action given, sigaction only reads the current one.
    sigaction(SIGFPE, nullptr, &before);
    start_up();
    EXPECT_TRUE(headless::state().interrupt_keys_quiet);
    struct sigaction during {};
    sigaction(SIGFPE, nullptr, &during);
    // start_up installs its own handler for the divide fault, and leave_run must put back the one
    // found before it.
    EXPECT_NE(during.sa_handler, before.sa_handler);
    set_screen_mode(graphics_mode);
    EXPECT_EQ(exit_code_of([] { leave_run(0); }), 0);
    EXPECT_FALSE(headless::state().picture_open);
    EXPECT_FALSE(headless::state().interrupt_keys_quiet);
    struct sigaction after {};
    sigaction(SIGFPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A processor's divide fault; WebAssembly traps instead, with no signal.
#if GTEST_HAS_DEATH_TEST
using ScreenDeathTest = ScreenTest;

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(ScreenDeathTest, DivideFaultInAServiceStepIsReportedAsDivisionByZero) {
    // This style starts the test program afresh for the child process instead of continuing from a
    // fork of the current one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child has to exit for real, so really_exit takes the place of the thrown ending. Its
    // output is copied to descriptor 2, because the expected text is looked for in the child's
    // standard error. The fault is raised at the first clock reading, within run_show.
    EXPECT_EXIT(
        {
            testing::fresh_run();
            headless::state().really_exit = true;
            headless::state().echo_output_fd = 2;
            headless::state().divide_fault_at_clock_read = 1;
            start_up();
            run_show();
        },
        ::testing::ExitedWithCode(255), "Division by zero in module KORVEL   at address ");
}
#endif

}  // namespace
}  // namespace korvel
