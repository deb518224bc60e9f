// The show: one record of state and the endless cycle of its three phases.
#pragma once

namespace korvel {

// Every field is a float holding the show's values; all start at 0 and
// nothing resets them between passes.
struct ShowState {
    float ring_x = 0.0F;
    float ring_y = 0.0F;
    float twin_x = 0.0F;
    float twin_y = 0.0F;
    float ellipse_aspect = 0.0F;
    float bouncer_x = 0.0F;
    float bouncer_y = 0.0F;
    float colour = 0.0F;
    float next_step_x = 0.0F;
    float next_step_y = 0.0F;
    float step_x = 0.0F;
    float step_y = 0.0F;
    float wipe_aspect = 0.0F;
};

// Prepares the screen, then runs the cycle for ever.
[[noreturn]] void run_show();

// One pass of the cycle after the screen is prepared: reseed, then the phases.
void run_pass(ShowState& state);

void bloom_phase(ShowState& state);
void bouncer_phase(ShowState& state);
void wipe_phase(ShowState& state);

}  // namespace korvel
