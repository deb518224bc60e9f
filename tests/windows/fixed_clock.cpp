// The tests' build of the Windows programs: the time of day stands still at
// KORVEL_FIXED_TIME (HH:MM:SS.hh) when it is set, so that the show's pass can
// be drawn again headless and a screenshot compared with it; and with
// KORVEL_FRAME_LOG set, each presented frame's time on the monotonic clock
// (microseconds) goes into that file, a line each. The programs themselves
// read the system's clock and log nothing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/windows/local_clock.h"

namespace korvel::platform {

TimeOfDay local_time_of_day() {
    TimeOfDay fixed{};
    if (const char* text = std::getenv("KORVEL_FIXED_TIME");
        text != nullptr &&
        std::sscanf(text, "%d:%d:%d.%d", &fixed.hours, &fixed.minutes, &fixed.seconds, &fixed.hundredths) == 4) {
        return fixed;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

void note_frame_presented(std::int64_t now_us) {
    static std::FILE* log = [] {
        const char* path = std::getenv("KORVEL_FRAME_LOG");
        return path != nullptr ? std::fopen(path, "w") : nullptr;
    }();
    if (log != nullptr) {
        std::fprintf(log, "%lld\n", static_cast<long long>(now_us));
        std::fflush(log);  // the program ends without closing it
    }
}

}  // namespace korvel::platform
