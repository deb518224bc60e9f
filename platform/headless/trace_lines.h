// One line of text for each drawing call: "X Y RADIUS COLOUR ASPECT", with the
// virtual begin time in milliseconds in front when the trace is timed.
#pragma once

#include <array>
#include <cstddef>

#include "platform/platform.h"

namespace korvel::headless {

// Room for the longest line, its newline and the terminating zero.
inline constexpr std::size_t trace_line_size = 160;
using TraceLine = std::array<char, trace_line_size>;

// Writes the line for `call`, ending in '\n', into `line`; returns its length.
std::size_t format_trace_line(const platform::DrawingCall& call, bool timed, TraceLine& line);

}  // namespace korvel::headless
