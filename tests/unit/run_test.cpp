/*
 * Ends runs within the test process and checks the exit code, the text written and what is put
 * back. SetUp starts each test from a fresh run; exit_code_of runs the step that ends it and hands
 * back the code, after which headless::state() tells what the run did. The divide fault is checked
 * through a real process end, in a death test.
 */
#include "services/run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/headless/headless.h"
#include "services/screen.h"
#include "show/show.h"
#include "tests/support/fresh_run.h"
#include "tests/support/run_end.h"

namespace korvel {
namespace {

using testing::exit_code_of;

class RunTest : public ::testing::Test {
protected:
    void SetUp() override { testing::fresh_run(); }
};

TEST_F(RunTest, HappeningsEndTheRunTheirOwnWay) {
    set_screen_mode(graphics_mode, testing::test_site);
    EXPECT_EQ(exit_code_of([] { handle_happening(platform::Happening::window_closed); }), 0);
    EXPECT_EQ(headless::state().output, "");

    // The closed window has ended the first run, so the lost display gets one of its own.
    testing::fresh_run();
    set_screen_mode(graphics_mode, testing::test_site);
    EXPECT_EQ(exit_code_of([] { handle_happening(platform::Happening::display_lost); }), 255);
    EXPECT_NE(headless::state().output.find("Illegal function call"), std::string::npos);

    handle_happening(platform::Happening::nothing);  // returns
}

TEST_F(RunTest, LeaveRunPutsEverythingBack) {
    // With a null second argument sigaction only reads the handler in force. It is read before
    // start_up, during the run and after leave_run, so the last comparison shows that the first
    // handler came back.
    struct sigaction before {};
    sigaction(SIGFPE, nullptr, &before);
    start_up();
    EXPECT_TRUE(headless::state().interrupt_keys_quiet);
    struct sigaction during {};
    sigaction(SIGFPE, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    set_screen_mode(graphics_mode, testing::test_site);
    EXPECT_EQ(exit_code_of([] { leave_run(0); }), 0);
    EXPECT_FALSE(headless::state().picture_open);
    EXPECT_FALSE(headless::state().interrupt_keys_quiet);
    struct sigaction after {};
    sigaction(SIGFPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A processor's divide fault; WebAssembly traps instead, with no signal.
#if GTEST_HAS_DEATH_TEST
using RunDeathTest = RunTest;

TEST_F(RunDeathTest, DivideFaultInAServiceStepIsReportedAsDivisionByZero) {
    // In the threadsafe style the child starts the test binary anew, so the whole set-up stands
    // inside the statement. EXPECT_EXIT matches the child's stderr, hence the output echoed to
    // descriptor 2.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::fresh_run();
            headless::state().really_exit = true;
            headless::state().echo_output_fd = 2;
            headless::state().divide_fault_at_clock_read = 1;
            start_up();
            run_show();
        },
        ::testing::ExitedWithCode(255), "Division by zero in module KORVEL   at address 0008:0016");
}
#endif

}  // namespace
}  // namespace korvel
