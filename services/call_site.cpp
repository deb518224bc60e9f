/*
 * Holds one line and column, overwritten by every note and zero before the first.
 */
#include "services/call_site.h"

namespace korvel {
namespace {
CallSite current_site{0, 0};
}

void note_call_site(const std::source_location& where) { current_site = CallSite{where.line(), where.column()}; }

CallSite last_call_site() { return current_site; }

}  // namespace korvel
