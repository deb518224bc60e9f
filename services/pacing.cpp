/*
 * Adds each stretch of virtual time to one running total, has the platform reach that total, then
 * acts on whatever it reports.
 */
#include "services/pacing.h"

#include "platform/platform.h"
#include "services/run.h"

namespace korvel {
namespace {
PacingState the_pacing;
}

PacingState& pacing_state() { return the_pacing; }

void pass_virtual_time(std::int64_t duration_us) {
    the_pacing.virtual_us += duration_us;
    handle_happening(platform::reach_time(the_pacing.virtual_us));
}

void pause_turn() { pass_virtual_time(pause_turn_us); }

}  // namespace korvel
