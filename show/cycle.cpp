/*
 * Sets the mode before the first clear, then hands one state record to pass after pass, so each
 * phase finds what earlier ones left.
 */
#include "services/chance.h"
#include "services/screen.h"
#include "show/call_sites.h"
#include "show/show.h"

namespace korvel {

void run_pass(ShowState& state) {
    reseed_from_clock(call_sites::reseed);
    bloom_phase(state);
    bouncer_phase(state);
    wipe_phase(state);
}

void run_show() {
    ShowState state;
    set_screen_mode(graphics_mode, call_sites::set_mode);
    clear_screen(call_sites::clear);
    for (;;) {
        run_pass(state);
    }
}

}  // namespace korvel
