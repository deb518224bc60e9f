/*
 * One variable keeps only the latest place noted, 0:0 before any.
 */
#include "services/call_site.h"

namespace korvel {
namespace {
CallSite current_site{0, 0};
}

void note_call_site(CallSite where) { current_site = where; }

CallSite last_call_site() { return current_site; }

}  // namespace korvel
