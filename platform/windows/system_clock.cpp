// The system's local time, for the programs.
#include <windows.h>

#include "platform/windows/local_clock.h"

namespace korvel::platform {

TimeOfDay local_time_of_day() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

void note_frame_presented(std::int64_t /*now_us*/) {}

}  // namespace korvel::platform
