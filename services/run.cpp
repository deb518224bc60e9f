/*
 * Remembers how the run began and undoes it at the end. Each way out defined here puts the start
 * back first and then ends the process, by exit code or by signal, while act_on_happening picks
 * the way out for what the platform reports.
 */
#include "services/run.h"

#include "services/fatal_report.h"
#include "services/screen.h"

namespace korvel {
namespace {

StartRecord the_start;

void on_divide_fault(int /*signal_number*/) { fail_run(error_division_by_zero); }

// What every end of the run puts back before the process ends: the display,
// then the system's settings and handlers.
void put_back_start_up() {
    ScreenState& screen = screen_state();
    // A run that ends before the picture opened still has the starting mode, so nothing is closed;
    // resetting the mode afterwards keeps a second call from closing twice.
    if (the_start.screen_used && screen.mode != the_start.display_mode) {
        platform::close_picture();
        screen.mode = the_start.display_mode;
    }
    platform::restore_system_settings();
    platform::release_divide_fault();
}

}  // namespace

StartRecord& start_record() { return the_start; }

void start_up() {
    the_start.input_is_console = platform::input_is_console();
    the_start.output_is_console = platform::output_is_console();
    platform::quiet_interrupt_keys();
    platform::catch_divide_fault(on_divide_fault);
    the_start.display_mode = text_mode;
}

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
    case platform::Happening::window_closed: leave_run(0);
    case platform::Happening::display_lost: fail_run(error_illegal_function_call);
    case platform::Happening::terminate_signal: leave_run_after_signal();
    }
}

}  // namespace korvel
