// Twice: a stack of rings grows at a random centre and is erased again, then
// a pair of touching circles and a pair of ellipses open out side by side.
#include <cmath>

#include "services/chance.h"
#include "services/ellipse.h"
#include "services/pacing.h"
#include "show/call_sites.h"
#include "show/float_steps.h"
#include "show/show.h"

namespace korvel {
namespace {

constexpr float ring_count = 130.0F;
constexpr float ring_pause_turns = 3.0F;
constexpr float flower_last_radius = 60.0F;
constexpr float flower_radius_step = 2.0F;
constexpr float flower_pause_turns = 5.0F;

// floor(next_random() x range) + offset, formed in double, stored once.
float random_position(double range, double offset) {
    // A draw of 0.5 with range 480 and offset 100 gives 240 + 100 = 340.
    return static_cast<float>(std::floor(static_cast<double>(next_random()) * range) + offset);
}

void pause(float turns) {
    for (float turn = 1.0F; turn <= turns; turn = add(turn, 1.0)) {
        pause_turn();
    }
}

// Places the figures of one turn. The bouncer's position is also set here, so bouncer_phase starts
// from the values of the second turn; the colour serves the rings only, as draw_flowers picks its
// own.
void draw_turn_values(ShowState& state) {
    state.ring_x = random_position(480.0, 100.0);
    state.ring_y = random_position(320.0, 100.0);
    state.twin_x = random_position(480.0, 100.0);
    state.twin_y = random_position(320.0, 100.0);
    state.ellipse_aspect = multiply(next_random(), 5.0);
    state.bouncer_x = pick(640.0);
    state.bouncer_y = pick(480.0);
    state.colour = pick(16.0);
}

void draw_rings(const ShowState& state, std::int16_t colour) {
    for (float radius = 1.0F; radius <= ring_count; radius = add(radius, 1.0)) {
        draw_ellipse(state.ring_x, state.ring_y, radius, colour, call_sites::ring);
        pause(ring_pause_turns);
    }
}

void draw_flowers(ShowState& state) {
    // Radii run 1, 3, 5 and so on to 59, 30 in all; 61 is past the limit, so 60 itself is never
    // drawn.
    for (float radius = 1.0F; radius <= flower_last_radius; radius = add(radius, flower_radius_step)) {
        state.colour = pick(16.0);
        const std::int16_t colour = round_to_int(state.colour, call_sites::flower_colour);
        const double g = static_cast<double>(radius);
        // Moving each centre sideways by the radius keeps both circles touching at twin_x: with
        // twin_x 300 and radius 21 the centres are 321 and 279, and each outline meets x = 300.
        draw_ellipse(add(state.twin_x, g), state.twin_y, radius, colour, call_sites::right_circle);
        draw_ellipse(subtract(state.twin_x, g), state.twin_y, radius, colour, call_sites::left_circle);
        draw_ellipse(add(state.ring_x, g), state.ring_y, radius, colour, state.ellipse_aspect,
                     call_sites::right_ellipse);
        draw_ellipse(subtract(state.ring_x, g), state.ring_y, radius, colour, state.ellipse_aspect,
                     call_sites::left_ellipse);
        pause(flower_pause_turns);
    }
}

}  // namespace

void bloom_phase(ShowState& state) {
    for (float turn = 1.0F; turn <= 2.0F; turn = add(turn, 1.0)) {
        draw_turn_values(state);
        draw_rings(state, round_to_int(state.colour, call_sites::ring_colour));
        // The same centre and radii in colour 0 retrace the rings and erase them, so this must run
        // before draw_turn_values moves the centre.
        draw_rings(state, 0);
        draw_flowers(state);
    }
}

}  // namespace korvel
