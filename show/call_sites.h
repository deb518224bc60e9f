// Every place in the show that calls a service, and the address the fatal
// report gives for it. Each address is fixed for its place, whatever the
// source around it: editing the show changes no report. A new call takes a
// new place here, at an address no other place has.
#pragma once

#include <array>
#include <cstddef>

#include "services/call_site.h"

namespace korvel::call_sites {

// The cycle (show/cycle.cpp).
inline constexpr CallSite reseed{0x0008, 0x0016};
inline constexpr CallSite set_mode{0x0010, 0x0014};
inline constexpr CallSite clear{0x0011, 0x0011};

// The bloom phase (show/bloom.cpp).
inline constexpr CallSite ring{0x002B, 0x0015};
inline constexpr CallSite flower_colour{0x0034, 0x0031};
inline constexpr CallSite right_circle{0x0036, 0x0015};
inline constexpr CallSite left_circle{0x0037, 0x0015};
inline constexpr CallSite right_ellipse{0x0038, 0x0015};
inline constexpr CallSite left_ellipse{0x003A, 0x0015};
inline constexpr CallSite ring_colour{0x0045, 0x0027};

// The bouncer phase (show/bouncer.cpp).
inline constexpr CallSite bouncer{0x0027, 0x0015};
inline constexpr CallSite bouncer_colour{0x0027, 0x0054};
inline constexpr CallSite key_poll{0x0041, 0x0015};
inline constexpr CallSite run_end{0x0042, 0x0014};

// The wipe phase (show/wipe.cpp).
inline constexpr CallSite wipe{0x0018, 0x0015};

inline constexpr std::array every_site{
    reseed,       set_mode,    clear,   ring,           flower_colour, right_circle, left_circle, right_ellipse,
    left_ellipse, ring_colour, bouncer, bouncer_colour, key_poll,      run_end,      wipe,
};

constexpr bool all_apart() {
    for (std::size_t i = 0; i < every_site.size(); ++i) {
        for (std::size_t j = i + 1; j < every_site.size(); ++j) {
            if (every_site[i] == every_site[j]) {
                return false;
            }
        }
    }
    return true;
}
static_assert(all_apart(), "two places of the show share an address");

}  // namespace korvel::call_sites
