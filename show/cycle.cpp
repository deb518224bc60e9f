/*
 * Prepares the screen once, then repeats passes on one ShowState, so a pass begins with the values
 * the previous one left.
 */
#include "services/chance.h"
#include "services/screen.h"
#include "show/show.h"

namespace korvel {

void run_pass(ShowState& state) {
    reseed_from_clock();
    bloom_phase(state);
    bouncer_phase(state);
    wipe_phase(state);
}

void run_show() {
    ShowState state;
    set_screen_mode(graphics_mode);
    clear_screen();
    for (;;) {
        run_pass(state);
    }
}

}  // namespace korvel
