// The monotonic clock the twins with POSIX clocks pace, wait and time out by
// (never the time of day, which may jump). Safe in a signal handler.
#pragma once

#include <cstdint>
#include <ctime>

namespace korvel::platform {

inline std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline std::int64_t monotonic_us() { return monotonic_ns() / 1000; }
inline std::int64_t monotonic_ms() { return monotonic_ns() / 1000000; }

}  // namespace korvel::platform
