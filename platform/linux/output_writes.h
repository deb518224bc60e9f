// Writes to standard output or error that never hold the run up: in pieces, each after
// poll says there is room (so a terminal or pipe that takes nothing, or one
// set non-blocking from outside, costs no processor time), stopped by a
// termination signal, a deadline or a change of a watched counter. Safe in a
// signal handler.
#pragma once

#include <csignal>
#include <cstdint>
#include <string_view>

namespace korvel::platform {

struct WriteBounds {
    bool until_ending = true;      // stop once a termination signal has arrived
    std::int64_t deadline_ms = 0;  // on the monotonic clock; 0: none
    // Stop once this differs from `watched_value` (a stop from outside).
    const volatile std::sig_atomic_t* watched = nullptr;
    std::sig_atomic_t watched_value = 0;
};

enum class WriteEnd : std::uint8_t { all, cut_short, failed };

// Writes to `descriptor` (standard output or error).
WriteEnd write_bounded(int descriptor, std::string_view bytes, const WriteBounds& bounds);

}  // namespace korvel::platform
