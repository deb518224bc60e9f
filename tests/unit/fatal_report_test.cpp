/*
 * Checks what a run that ends in an error writes, and what state it leaves the display and keys
 * in. fatal_report builds the text from an error number and a call site; fail_run writes it and,
 * when input and output are both a console, also prompts and waits for a key. The tests prepare
 * the shared headless state first, then start up, open a picture and note a call site before
 * failing. fail_run does not return: the headless platform ends the run by throwing RunEnded.
 */
#include "services/fatal_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/headless/headless.h"
#include "services/run.h"
#include "services/screen.h"
#include "tests/support/fresh_run.h"
#include "tests/support/run_end.h"

namespace korvel {
namespace {

using testing::exit_code_of;

class FatalReportTest : public ::testing::Test {
protected:
    // The headless state is shared by all tests, so keys and output of the one before must be
    // cleared.
    void SetUp() override { testing::fresh_run(); }
};

TEST_F(FatalReportTest, ReportNamesTheMessageForEachErrorNumber) {
    struct Case {
        int error_number;
        const char* message;
    };
    // The second row holds numbers without a message of their own; they share one fallback text.
    const Case cases[] = {
        {5, "Illegal function call"}, {6, "Overflow"},          {11, "Division by zero"},
        {0, "Unprintable error"},     {7, "Unprintable error"}, {255, "Unprintable error"},
    };
    for (const Case& c : cases) {
        // Each half of the address is padded to four capital hexadecimal digits, so 0x2A and 0xB
        // come out as 002A:000B.
        EXPECT_EQ(fatal_report(c.error_number, CallSite{0x2A, 0xB}),
                  std::string("\r\n") + c.message + " in module KORVEL   at address 002A:000B\r\n");
    }
    EXPECT_EQ(fatal_report(5, CallSite{0xBEEF, 0x1234}),
              "\r\nIllegal function call in module KORVEL   at address BEEF:1234\r\n");
}

TEST_F(FatalReportTest, FailRunAwayFromTheConsoleWritesOnlyTheReport) {
    struct Case {
        bool input_console;
        bool output_console;
    };
    // The three pairs in which at least one side is not a console; one missing side is enough to
    // drop the prompt.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        // Each round ends a run, so without this the next would start with its output and its
        // untouched key.
        testing::fresh_run();
        headless::state().input_console = c.input_console;
        headless::state().output_console = c.output_console;
        headless::state().keys.push_back(platform::Key{'a', 0x1E});
        start_up();
        set_screen_mode(graphics_mode, testing::test_site);
        note_call_site(CallSite{0x1234, 0x0056});
        const CallSite site = last_call_site();
        EXPECT_EQ(exit_code_of([] { fail_run(6); }), 255);
        EXPECT_EQ(headless::state().output, fatal_report(6, site));
        EXPECT_EQ(headless::state().keys.size(), 1U) << "no key may be taken away from the console";
        EXPECT_FALSE(headless::state().picture_open);
        EXPECT_FALSE(headless::state().interrupt_keys_quiet);
    }
}

TEST_F(FatalReportTest, FailRunAtTheConsolePromptsAndWaitsForOneKey) {
    headless::state().input_console = true;
    headless::state().output_console = true;
    // Keys typed before the prompt are discarded and do not answer it.
    headless::state().keys.push_back(platform::Key{'x', 0x2D});
    // A key without a character must be discarded just like the typed letter before it.
    headless::state().keys.push_back(platform::Key{0, 0x48});
    headless::state().keys_for_wait.push_back(platform::Key{' ', 0x39});
    start_up();
    set_screen_mode(graphics_mode, testing::test_site);
    note_call_site(CallSite{0x1234, 0x0056});
    const CallSite site = last_call_site();
    EXPECT_EQ(exit_code_of([] { fail_run(5); }), 255);
    EXPECT_EQ(headless::state().output, fatal_report(5, site) + "\r\nHit any key to return to system\r\n");
    EXPECT_TRUE(headless::state().keys.empty());
    EXPECT_TRUE(headless::state().keys_for_wait.empty()) << "the answering key was not awaited";
    // The report was also drawn over the picture, before the picture closed.
    ASSERT_EQ(headless::state().drawn_text.size(), 2U);
    // The drawn text is the report without the line break at either end: skipping 2 characters and
    // taking 4 fewer removes both "\r\n" pairs.
    EXPECT_EQ(headless::state().drawn_text[0], fatal_report(5, site).substr(2, fatal_report(5, site).size() - 4));
    EXPECT_EQ(headless::state().drawn_text[1], "Hit any key to return to system");
    EXPECT_FALSE(headless::state().picture_open);
}

TEST_F(FatalReportTest, TerminationSignalDuringThePromptEndsByThatSignal) {
    headless::state().input_console = true;
    headless::state().output_console = true;
    // No key is supplied, so only this signal can end the wait at the prompt.
    headless::state().happenings.push_back(platform::Happening::terminate_signal);
    start_up();
    set_screen_mode(graphics_mode, testing::test_site);
    try {
        fail_run(5);
        // Reached only if fail_run returned, which it must not do.
        FAIL();
    } catch (const headless::RunEnded& ended) {
        EXPECT_EQ(ended.signal_number, SIGTERM);
    }
    EXPECT_FALSE(headless::state().interrupt_keys_quiet);
}

}  // namespace
}  // namespace korvel
