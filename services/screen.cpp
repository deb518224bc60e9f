/*
 * Holds the one screen record that the drawing state lives in, and prepares or clears it. Both
 * services note their call site first, then mark the screen as used, which put_back_start_up reads
 * when the run ends.
 */
#include "services/screen.h"

#include "services/call_site.h"
#include "services/fatal_report.h"
#include "services/run.h"

namespace korvel {
namespace {

ScreenState the_screen;

}  // namespace

ScreenState& screen_state() { return the_screen; }

void set_screen_mode(int mode, CallSite where) {
    note_call_site(where);
    start_record().screen_used = true;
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
    // Set only once the picture is open: if opening fails, the mode still reads as text and
    // put_back_start_up has no picture to close.
    the_screen.mode = graphics_mode;
    platform::mark_changed(0, 0, screen_width - 1, screen_height - 1);
}

void clear_screen(CallSite where) {
    note_call_site(where);
    start_record().screen_used = true;
    the_screen.pixels.fill(static_cast<std::uint8_t>(the_screen.background_colour));
    the_screen.text_row = 1;
    the_screen.text_column = 1;
    platform::mark_changed(0, 0, screen_width - 1, screen_height - 1);
}

}  // namespace korvel
