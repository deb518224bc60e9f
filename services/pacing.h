// How long things take in the show's virtual time. The show has no clock of
// its own: every drawing call, every turn of a pause loop and every key poll
// costs a fixed stretch of virtual time, so a recording and a live run agree.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace korvel {

// With these, a ring growth or its erase takes 1.755 s, the flowers of a turn
// 1.095 s, a wipe 6 s and a pass without a wipe about 20.9 s.
inline constexpr std::int64_t drawing_call_us = 6000;
inline constexpr std::int64_t pause_turn_us = 2500;
// A bouncer step, one circle and one poll, lasts one frame (to the nearest
// microsecond), so the circle moves on smoothly by one step a frame; the 700
// steps take 11.67 s.
inline constexpr std::int64_t key_poll_us =
    (1000000 + platform::frames_per_second / 2) / platform::frames_per_second - drawing_call_us;

struct PacingState {
    std::int64_t virtual_us = 0;
};

PacingState& pacing_state();

// Lets `duration_us` of virtual time pass: the platform presents the picture
// at frame boundaries and lets real time catch up.
void pass_virtual_time(std::int64_t duration_us);

// One turn of an empty counted pause loop.
void pause_turn();

}  // namespace korvel
