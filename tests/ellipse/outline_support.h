// Helpers shared by the outline tests: building calls, drawing them through
// the program or through the plain reference, and reading back what changed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "services/ellipse.h"
#include "services/screen.h"
#include "tests/ellipse/ellipse_reference.h"
#include "tests/support/fresh_run.h"

namespace korvel::testing {

using platform::integer_centre_call;
using platform::real_centre_call;
using platform::with_aspect;

enum class Drawer { program, reference };

inline std::ostream& operator<<(std::ostream& out, Drawer drawer) {
    return out << (drawer == Drawer::program ? "program" : "reference");
}

inline std::string drawer_name(const ::testing::TestParamInfo<Drawer>& info) {
    return info.param == Drawer::program ? "program" : "reference";
}

// Draws `call` onto the screen of the current run: through draw_ellipse (the
// overload that matches the call) or through the reference.
inline void draw(Drawer drawer, const platform::DrawingCall& call) {
    if (drawer == Drawer::reference) {
        ScreenState& screen = screen_state();
        ASSERT_EQ(
            reference::draw_reference(screen.pixels.data(), call, screen.foreground_colour, screen.default_aspect), 0);
        return;
    }
    const auto colour = static_cast<std::int16_t>(call.colour);
    if (call.integer_centre && call.has_aspect) {
        draw_ellipse(call.int_centre_x, call.int_centre_y, call.radius, colour, call.aspect, test_site);
    } else if (call.integer_centre) {
        draw_ellipse(call.int_centre_x, call.int_centre_y, call.radius, colour, test_site);
    } else if (call.has_aspect) {
        draw_ellipse(call.centre_x, call.centre_y, call.radius, colour, call.aspect, test_site);
    } else {
        draw_ellipse(call.centre_x, call.centre_y, call.radius, colour, test_site);
    }
}

using Offset = std::pair<int, int>;

// Every pixel of the screen that is not 0, as an offset from (cx, cy), sorted.
inline std::vector<Offset> lit_offsets(int cx, int cy) {
    const ScreenState& screen = screen_state();
    std::vector<Offset> offsets;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            if (screen.pixels[(static_cast<std::size_t>(y) * screen_width) + static_cast<std::size_t>(x)] != 0) {
                offsets.emplace_back(x - cx, y - cy);
            }
        }
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// The offsets given and all their mirror images about both axes, sorted.
inline std::vector<Offset> mirrored(const std::vector<Offset>& quadrant) {
    std::vector<Offset> all;
    for (const auto& [dx, dy] : quadrant) {
        for (const int sx : {-1, 1}) {
            for (const int sy : {-1, 1}) {
                all.emplace_back(sx * dx, sy * dy);
            }
        }
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

inline std::uint8_t pixel_at(int x, int y) {
    return screen_state().pixels[(static_cast<std::size_t>(y) * screen_width) + static_cast<std::size_t>(x)];
}

inline std::size_t count_pixels_equal_to(std::uint8_t value) {
    const auto& pixels = screen_state().pixels;
    return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), value));
}

}  // namespace korvel::testing
