// How long things take in the show's virtual time. The show has no clock of
// its own: every drawing call, every turn of a pause loop and every key poll
// costs a fixed stretch of virtual time, so a recording and a live run agree.
#pragma once

#include <cstdint>

namespace korvel {

inline constexpr std::int64_t drawing_call_us = 5000;
inline constexpr std::int64_t pause_turn_us = 3000;
inline constexpr std::int64_t key_poll_us = 5000;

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
