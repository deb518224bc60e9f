// The run: what the program does before the show's first step, what every
// end of it puts back, and what it makes of the platform's happenings.
#pragma once

#include "platform/platform.h"
#include "services/screen.h"

namespace korvel {

struct StartRecord {
    int display_mode = text_mode;
    bool input_is_console = false;
    bool output_is_console = false;
    bool screen_used = false;
    bool report_in_progress = false;
};

StartRecord& start_record();

// What the program does before the show's first step.
void start_up();

[[noreturn]] void leave_run(int exit_code);
// Ends the run because SIGTERM or SIGHUP arrived: everything is put back, then
// the process ends by that signal.
[[noreturn]] void leave_run_after_signal();

// Acts on what the platform reported: a closed window ends the run, a lost
// display fails it, a termination signal ends it by that signal.
void act_on_happening(platform::Happening happening);

// As act_on_happening, for what is nearly always nothing: every pause turn
// and drawing call asks, so that case costs one test here.
inline void handle_happening(platform::Happening happening) {
    if (happening != platform::Happening::nothing) {
        act_on_happening(happening);
    }
}

}  // namespace korvel
