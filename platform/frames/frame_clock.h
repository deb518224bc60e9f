// When to present and how long to sleep: the show's virtual time against the
// platform's monotonic clock, at 60 frames a second. Pure arithmetic.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace korvel::platform {

// Further behind real time than this, the clock lets the debt go rather than
// race to catch up (after a stall, a suspended process, a slow start).
inline constexpr std::int64_t largest_debt_us = 250000;

struct FrameClock {
    std::int64_t start_us = 0;     // real time at virtual time 0
    std::int64_t last_frame = -1;  // the last frame presented
};

struct FrameStep {
    bool present;          // a frame boundary was crossed
    std::int64_t wake_us;  // sleep until this real time first (0: no sleep)
};

// The frame that virtual time `virtual_us` falls in.
std::int64_t frame_of(std::int64_t virtual_us);
// The virtual time at which `frame` begins.
std::int64_t frame_begin_us(std::int64_t frame);

// What to do when virtual time has reached `virtual_us` and real time is
// `now_us`: on a new frame, sleep until the frame's boundary in real time
// when the show is ahead, then present; behind, present at once. Updates the
// clock (the frame, and the start when a large debt is let go).
FrameStep step_frame_clock(FrameClock& clock, std::int64_t virtual_us, std::int64_t now_us);

}  // namespace korvel::platform
