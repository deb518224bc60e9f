// An LD_PRELOAD shim for measuring and testing the live show: the time of day
// (CLOCK_REALTIME, gettimeofday, time) stands still at the local time given
// in KORVEL_FIXED_TIME as HH:MM:SS.hh, today. Every other clock, the
// monotonic one that paces the show above all, is left alone, so sleeps stay
// sleeps.
#include <dlfcn.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

ClockGettime real_clock_gettime() {
    static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

// The fixed reading, or false when none is set (then the real clock serves).
bool fixed_time(timespec& fixed) {
    const char* text = std::getenv("KORVEL_FIXED_TIME");
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    if (text == nullptr || std::sscanf(text, "%d:%d:%d.%d", &hours, &minutes, &seconds, &hundredths) != 4) {
        return false;
    }
    timespec now{};
    real_clock_gettime()(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    local.tm_hour = hours;
    local.tm_min = minutes;
    local.tm_sec = seconds;
    local.tm_isdst = -1;
    fixed.tv_sec = mktime(&local);
    fixed.tv_nsec = static_cast<long>(hundredths) * 10000000L + 5000000L;  // mid-hundredth
    return true;
}

}  // namespace

extern "C" {

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's own names are reserved
int clock_gettime(clockid_t clock, timespec* reading) {
    if ((clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) && fixed_time(*reading)) {
        return 0;
    }
    return real_clock_gettime()(clock, reading);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's own names are reserved
int gettimeofday(timeval* reading, void* /*zone*/) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    reading->tv_sec = now.tv_sec;
    reading->tv_usec = now.tv_nsec / 1000;
    return 0;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's own names are reserved
time_t time(time_t* reading) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (reading != nullptr) {
        *reading = now.tv_sec;
    }
    return now.tv_sec;
}

}  // extern "C"
