// A circle of radius 20 bounces about the screen for 700 steps, leaving a
// trail and changing colour and speed at every wall. A waiting key ends the run.
#include "services/chance.h"
#include "services/ellipse.h"
#include "services/keyboard.h"
#include "show/call_sites.h"
#include "show/float_steps.h"
#include "show/show.h"

namespace korvel {
namespace {

constexpr float step_count = 700.0F;
constexpr float bouncer_radius = 20.0F;
constexpr float slow_step = 5.0F;
constexpr float fast_step = 20.0F;
constexpr float right_wall = 630.0F;
constexpr float left_wall = 10.0F;
constexpr float bottom_wall = 470.0F;
constexpr float top_wall = 10.0F;
constexpr float last_colour = 15.0F;

// 5 or 20 pixels a step, by a choice of 1 or 2.
float step_for(float choice) { return choice == 1.0F ? slow_step : fast_step; }

}  // namespace

// Starts where bloom_phase left the position and colour. Both first steps are positive, so the
// circle sets off right and down.
void bouncer_phase(ShowState& state) {
    const float vertical_choice = pick(2.0);
    const float horizontal_choice = pick(2.0);
    state.next_step_x = step_for(horizontal_choice);
    state.next_step_y = step_for(vertical_choice);

    for (float step = 1.0F; step <= step_count; step = add(step, 1.0F)) {
        // The steps are taken over here, once per round: a wall met below only changes the next
        // step, so the new speed applies from the following move.
        state.step_x = state.next_step_x;
        state.step_y = state.next_step_y;
        draw_ellipse(state.bouncer_x, state.bouncer_y, bouncer_radius,
                     round_to_int(state.colour, call_sites::bouncer_colour), call_sites::bouncer);
        state.bouncer_x = add(state.bouncer_x, state.step_x);
        state.bouncer_y = add(state.bouncer_y, state.step_y);
        // From x = 620 a step of 20 gives 640, so x is put back to 630 and the next step is -5 or
        // -20. Landing on 630 exactly does not bounce.
        if (state.bouncer_x > right_wall) {
            state.bouncer_x = right_wall;
            state.colour = add(state.colour, 1.0F);
            state.next_step_x = -step_for(pick(2.0));
        }
        if (state.bouncer_x < left_wall) {
            state.bouncer_x = left_wall;
            state.colour = add(state.colour, 1.0F);
            state.next_step_x = step_for(pick(2.0));
        }
        if (state.bouncer_y > bottom_wall) {
            state.bouncer_y = bottom_wall;
            state.colour = add(state.colour, 1.0F);
            state.next_step_y = -step_for(pick(2.0));
        }
        if (state.bouncer_y < top_wall) {
            state.bouncer_y = top_wall;
            state.colour = add(state.colour, 1.0F);
            state.next_step_y = step_for(pick(2.0));
        }
        // Checked after all four walls because a corner adds 2: from 14 or 15 that gives 16 or 17,
        // and both become 0, so the next circle is drawn in a colour of at most 15.
        if (state.colour > last_colour) {
            state.colour = 0.0F;
        }
        if (poll_key(call_sites::key_poll) != empty_key_string) {
            end_run(call_sites::run_end);
        }
    }
}

}  // namespace korvel
