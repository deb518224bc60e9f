// Where in the show the current service step was called from. Every service
// the show calls notes its caller's place on entry, so that a failure, or a
// fault caught by a signal handler, can name it in the fatal report.
#pragma once

#include <cstdint>
#include <source_location>

namespace korvel {

struct CallSite {
    std::uint_least32_t line;
    std::uint_least32_t column;
};

void note_call_site(const std::source_location& where);
CallSite last_call_site();

}  // namespace korvel
