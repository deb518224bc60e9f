// The fatal report: the one line that names what failed and where in the
// show, on standard output and over the picture, then the end of the run.
#pragma once

#include <string>

#include "services/call_site.h"

namespace korvel {

inline constexpr int error_illegal_function_call = 5;
inline constexpr int error_overflow = 6;
inline constexpr int error_division_by_zero = 11;

// The one-line report for `error_number` raised at `site`, with its leading
// and trailing carriage return and line feed.
std::string fatal_report(int error_number, CallSite site);

// Reports `error_number` at the last call site noted; at the console, waits
// for a key first. Ends the run with 255.
[[noreturn]] void fail_run(int error_number);

}  // namespace korvel
