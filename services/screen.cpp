/*
 * Holds the picture and a record of what the run has changed, so that each way out here can put it
 * back. start_up fills the record and must come before the screen is opened. Failures pass through
 * fail_run, which reports the last noted call site and then leaves by the same path as an ordinary
 * end. Drawing state and text position are shared, so the report continues at the row where the
 * text stands.
 */
#include "services/screen.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace korvel {
namespace {

ScreenState the_screen;
StartRecord the_start;

std::string_view error_message(int error_number) {
    switch (error_number) {
    case error_illegal_function_call: return "Illegal function call";
    case error_overflow: return "Overflow";
    case error_division_by_zero: return "Division by zero";
    default: return "Unprintable error";
    }
}

void on_divide_fault(int /*signal_number*/) { fail_run(error_division_by_zero); }

void install_divide_fault_handler() {
    struct sigaction action {};
    action.sa_handler = on_divide_fault;
    sigemptyset(&action.sa_mask);
    // SIGFPE stays unblocked while the handler runs. The handler does not return, so a second
    // fault during the report can still reach fail_run, which then ends the run with 255.
    action.sa_flags = SA_NODEFER;
    if (sigaction(SIGFPE, &action, &the_start.previous_divide_fault_action) == 0) {
        // Set only when the old action was really saved, so the restore cannot install an empty
        // record.
        the_start.fault_handler_installed = true;
    }
}

void restore_divide_fault_handler() {
    if (the_start.fault_handler_installed) {
        sigaction(SIGFPE, &the_start.previous_divide_fault_action, nullptr);
        the_start.fault_handler_installed = false;
    }
}

// Writes one line of the report on standard output and over the picture.
void report_text(std::string_view text) {
    platform::write_output(text);
    // The column is not advanced, so a second text needs report_new_line first or it starts at the
    // same place.
    platform::draw_text(the_screen.text_row, the_screen.text_column, text);
}

void report_new_line() {
    platform::write_output("\r\n");
    the_screen.text_column = 1;
    // From row 30 on, further lines land on row 30 again.
    if (the_screen.text_row < 30) {
        ++the_screen.text_row;
    }
}

// A fixed count of empty loop turns before the prompt takes its key.
void busy_pause() {
    // volatile keeps the compiler from dropping the 200 x 1000 = 200000 turns.
    volatile int turns = 0;
    for (int outer = 0; outer < 200; ++outer) {
        for (int inner = 0; inner < 1000; ++inner) {
            turns = turns + 1;
        }
    }
}

}  // namespace

ScreenState& screen_state() { return the_screen; }
StartRecord& start_record() { return the_start; }

void start_up() {
    the_start.input_is_console = platform::input_is_console();
    the_start.output_is_console = platform::output_is_console();
    platform::quiet_interrupt_keys();
    install_divide_fault_handler();
    the_start.display_mode = text_mode;
}

void set_screen_mode(int mode, std::source_location where) {
    // Noted before any check, so a failure below is reported at the caller's place.
    note_call_site(where);
    the_start.screen_used = true;
    if (mode != graphics_mode) {
        fail_run(error_illegal_function_call);
    }
    if (the_screen.mode == graphics_mode) {
        return;
    }
    the_screen.pixels.fill(0);
    the_screen.palette = default_palette;
    the_screen.foreground_colour = 15;
    the_screen.background_colour = 0;
    the_screen.default_aspect = 1.0F;
    the_screen.text_row = 1;
    the_screen.text_column = 1;
    if (!platform::open_picture(the_screen.pixels.data(), the_screen.palette.data())) {
        fail_run(error_illegal_function_call);
    }
    // Set only after the picture has opened: when opening fails, mode still equals display_mode
    // and put_back_start_up does not close a picture.
    the_screen.mode = graphics_mode;
    platform::mark_changed(0, 0, screen_width - 1, screen_height - 1);
}

void clear_screen(std::source_location where) {
    note_call_site(where);
    the_start.screen_used = true;
    the_screen.pixels.fill(static_cast<std::uint8_t>(the_screen.background_colour));
    the_screen.text_row = 1;
    the_screen.text_column = 1;
    platform::mark_changed(0, 0, screen_width - 1, screen_height - 1);
}

std::string fatal_report(int error_number, CallSite site) {
    std::array<char, 16> location{};
    std::snprintf(location.data(), location.size(), "%04X:%04X", static_cast<unsigned>(site.line & 0xFFFFU),
                  static_cast<unsigned>(site.column & 0xFFFFU));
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
    if (the_start.report_in_progress) {
        // A second failure while the report is up: nothing more to say.
        leave_run(255);
    }
    // Set before the first output, so a failure raised by the report itself takes the short way
    // out above.
    the_start.report_in_progress = true;
    const std::string report = fatal_report(error_number, last_call_site());
    // The report's pieces: line break, text, line break.
    report_new_line();
    // Drops the two-character line break at each end; report_new_line writes those and also moves
    // the text row.
    report_text(std::string_view(report).substr(2, report.size() - 4));
    report_new_line();
    // With input or output redirected, the run ends without waiting for a key.
    if (the_start.input_is_console && the_start.output_is_console) {
        report_new_line();
        report_text("Hit any key to return to system");
        busy_pause();
        // Keys pressed before or during the pause must not answer the prompt.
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

namespace {

// What every end of the run puts back before the process ends: the display,
// then the system's settings and handlers.
void put_back_start_up() {
    if (the_start.screen_used && the_screen.mode != the_start.display_mode) {
        platform::close_picture();
        the_screen.mode = the_start.display_mode;
    }
    platform::restore_system_settings();
    restore_divide_fault_handler();
}

}  // namespace

void leave_run(int exit_code) {
    put_back_start_up();
    platform::exit_process(exit_code);
}

void leave_run_after_signal() {
    put_back_start_up();
    platform::exit_by_signal();
}

void act_on_happening(platform::Happening happening) {
    switch (happening) {
    case platform::Happening::nothing: return;
    // No break is needed here or below: these calls do not return, so no case runs into the next.
    case platform::Happening::window_closed: leave_run(0);
    case platform::Happening::display_lost: fail_run(error_illegal_function_call);
    case platform::Happening::terminate_signal: leave_run_after_signal();
    }
}

}  // namespace korvel
