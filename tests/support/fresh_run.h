// Puts every record of the program and the headless platform back as at
// program start, so that each test begins a run of its own.
#pragma once

#include <algorithm>
#include <csignal>

#include "platform/headless/headless.h"
#include "services/chance.h"
#include "services/pacing.h"
#include "services/run.h"
#include "services/screen.h"
#include "show/call_sites.h"

namespace korvel::testing {

// The place of the calls a test makes itself: none of the show's.
inline constexpr CallSite test_site{0x7E57, 0x0001};
static_assert(std::find(call_sites::every_site.begin(), call_sites::every_site.end(), test_site) ==
              call_sites::every_site.end());

inline void fresh_run() {
    // A test that ended without leaving the run keeps no handler installed.
    std::signal(SIGFPE, SIG_DFL);
    headless::reset();
    screen_state() = ScreenState{};
    start_record() = StartRecord{};
    chance_state() = ChanceState{};
    pacing_state() = PacingState{};
}

// A fresh run after start-up with the graphics screen set up, as the show
// has it before its first drawing call.
inline void fresh_screen() {
    fresh_run();
    start_up();
    set_screen_mode(graphics_mode, call_sites::set_mode);
    clear_screen(call_sites::clear);
}

}  // namespace korvel::testing
