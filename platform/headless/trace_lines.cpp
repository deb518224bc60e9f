/*
 * Builds each trace line piece by piece in a fixed buffer, with the fields separated by single
 * spaces.
 */
#include "platform/headless/trace_lines.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace korvel::headless {
namespace {

// Appends with snprintf, keeping `used` within the line.
template <typename... Values>
void append(TraceLine& line, std::size_t& used, const char* format, Values... values) {
    // snprintf returns the length the text would have had, so a cut piece is clamped to the last
    // place, 159, where the zero stands.
    const int written = std::snprintf(line.data() + used, trace_line_size - used, format, values...);
    if (written > 0) {
        used = std::min(used + static_cast<std::size_t>(written), trace_line_size - 1);
    }
}

}  // namespace

std::size_t format_trace_line(const platform::DrawingCall& call, bool timed, TraceLine& line) {
    std::size_t used = 0;
    line[0] = '\0';
    if (timed) {
        // 1234567 us is written as 1234.567; the padding keeps 5 us from reading as .5.
        const std::int64_t whole_ms = call.begin_us / 1000;
        const std::int64_t rest_us = call.begin_us % 1000;
        append(line, used, "%" PRId64 ".%03" PRId64 " ", whole_ms, rest_us);
    }
    if (call.integer_centre) {
        append(line, used, "%d %d ", static_cast<int>(call.int_centre_x), static_cast<int>(call.int_centre_y));
    } else {
        // Nine significant digits are enough to tell any two float values apart.
        append(line, used, "%.9g %.9g ", static_cast<double>(call.centre_x), static_cast<double>(call.centre_y));
    }
    append(line, used, "%.9g %d ", static_cast<double>(call.radius), call.colour);
    if (call.has_aspect) {
        append(line, used, "%.9g\n", static_cast<double>(call.aspect));
    } else {
        // The dash keeps the number of fields the same when there is no aspect.
        append(line, used, "%s", "-\n");
    }
    return used;
}

}  // namespace korvel::headless
