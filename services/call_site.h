// Where in the show the current service step was called from. Every service
// the show calls takes its caller's place and notes it on entry, so that a
// failure, or a fault caught by a signal handler, can name it in the fatal
// report.
#pragma once

#include <cstdint>

namespace korvel {

// A place in the show as the fatal report gives it: two groups of four
// hexadecimal digits. The show's own places are in show/call_sites.h.
struct CallSite {
    std::uint16_t segment;
    std::uint16_t offset;
};

constexpr bool operator==(CallSite left, CallSite right) {
    return left.segment == right.segment && left.offset == right.offset;
}

void note_call_site(CallSite where);
CallSite last_call_site();

}  // namespace korvel
