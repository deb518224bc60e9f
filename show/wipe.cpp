// One pass in three on average: 1000 black ellipses of one random proportion
// spread from the centre of the screen.
#include "services/chance.h"
#include "services/ellipse.h"
#include "show/call_sites.h"
#include "show/float_steps.h"
#include "show/show.h"

namespace korvel {
namespace {

constexpr std::int16_t wipe_centre_x = 320;
constexpr std::int16_t wipe_centre_y = 240;
constexpr float wipe_last_radius = 1000.0F;
constexpr float wipe_hit = 2.0F;

}  // namespace

void wipe_phase(ShowState& state) {
    if (pick(3.0) != wipe_hit) {
        return;
    }
    state.wipe_aspect = multiply_then_add(next_random(), 5.0, 0.5);
    for (float radius = 1.0F; radius <= wipe_last_radius; radius = add(radius, 1.0)) {
        draw_ellipse(wipe_centre_x, wipe_centre_y, radius, 0, state.wipe_aspect, call_sites::wipe);
    }
}

}  // namespace korvel
