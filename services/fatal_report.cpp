#include "services/fatal_report.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/platform.h"
#include "services/run.h"
#include "services/screen.h"

namespace korvel {
namespace {

std::string_view error_message(int error_number) {
    switch (error_number) {
    case error_illegal_function_call: return "Illegal function call";
    case error_overflow: return "Overflow";
    case error_division_by_zero: return "Division by zero";
    default: return "Unprintable error";
    }
}

// Writes one line of the report on standard output and over the picture.
void report_text(std::string_view text) {
    const ScreenState& screen = screen_state();
    platform::write_output(text);
    platform::draw_text(screen.text_row, screen.text_column, text);
}

void report_new_line() {
    ScreenState& screen = screen_state();
    platform::write_output("\r\n");
    screen.text_column = 1;
    if (screen.text_row < 30) {
        ++screen.text_row;
    }
}

// A fixed count of empty loop turns before the prompt takes its key.
void busy_pause() {
    volatile int turns = 0;
    for (int outer = 0; outer < 200; ++outer) {
        for (int inner = 0; inner < 1000; ++inner) {
            turns = turns + 1;
        }
    }
}

}  // namespace

std::string fatal_report(int error_number, CallSite site) {
    std::array<char, 16> location{};
    std::snprintf(location.data(), location.size(), "%04X:%04X", unsigned{site.segment}, unsigned{site.offset});
    std::string line = "\r\n";
    line += error_message(error_number);
    line += " in ";
    line += "module ";
    line += "KORVEL  ";
    line += " at address ";
    line += location.data();
    line += "\r\n";
    return line;
}

void fail_run(int error_number) {
    StartRecord& start = start_record();
    if (start.report_in_progress) {
        // A second failure while the report is up: nothing more to say.
        leave_run(255);
    }
    start.report_in_progress = true;
    const std::string report = fatal_report(error_number, last_call_site());
    // The report's pieces: line break, text, line break.
    report_new_line();
    report_text(std::string_view(report).substr(2, report.size() - 4));
    report_new_line();
    if (start.input_is_console && start.output_is_console) {
        report_new_line();
        report_text("Hit any key to return to system");
        busy_pause();
        platform::discard_keys();
        // A closed window answers the prompt like a key; a termination signal
        // ends the run by that signal.
        if (platform::wait_for_key() == platform::Happening::terminate_signal) {
            leave_run_after_signal();
        }
        platform::discard_keys();
        report_new_line();
    }
    leave_run(255);
}

}  // namespace korvel
