// The clocks of the Windows platform: the local time of day the show seeds
// from, and the monotonic clock that paces it. The time of day is a link-time
// choice: the programs read the system's; the tests' build of the program
// reads a fixed one (tests/windows), so that its picture can be drawn again
// headless.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace korvel::platform {

TimeOfDay local_time_of_day();
// Microseconds on the performance counter.
std::int64_t monotonic_us();
// A frame was presented at `now_us` (the tests' build keeps a log of them).
void note_frame_presented(std::int64_t now_us);

}  // namespace korvel::platform
