/*
 * Builds the lists of drawing calls that the outline benchmarks replay. Nothing here is random or
 * kept between calls, so a list comes out the same each time and timings can be compared between
 * runs. The rings and wipes step through radii, while the bouncer list comes from a small
 * simulation of position, speed and colour.
 */
#include "bench/outline_workloads.h"

namespace korvel::bench {

std::vector<platform::DrawingCall> ring_growth_calls() {
    std::vector<platform::DrawingCall> calls;
    for (int radius = 1; radius <= 130; ++radius) {
        // The colour runs from 1 to 15 and is never 0: radius 14 gives 15, radius 15 gives 1.
        calls.push_back(platform::real_centre_call(320.0F, 240.0F, static_cast<float>(radius), 1 + radius % 15));
    }
    return calls;
}

std::vector<platform::DrawingCall> edge_ring_calls() {
    std::vector<platform::DrawingCall> calls;
    for (int radius = 1; radius <= 130; ++radius) {
        calls.push_back(platform::real_centre_call(3.0F, 240.0F, static_cast<float>(radius), 1 + radius % 15));
    }
    return calls;
}

std::vector<platform::DrawingCall> bouncer_calls() {
    std::vector<platform::DrawingCall> calls;
    float x = 200.0F;
    float y = 300.0F;
    float step_x = 20.0F;
    float step_y = -5.0F;
    int colour = 9;
    bool fast = true;  // the speed taken at the next wall alternates
    // The flag flips before it is read, so the first wall hit gives 5, the next 20. Both axes
    // share it.
    const auto next_speed = [&fast]() {
        fast = !fast;
        return fast ? 20.0F : 5.0F;
    };
    for (int step = 0; step < 700; ++step) {
        calls.push_back(platform::real_centre_call(x, y, 20.0F, colour));
        x += step_x;
        y += step_y;
        if (x > 630.0F || x < 10.0F) {
            x = x > 630.0F ? 630.0F : 10.0F;
            // The clamp has just stored exactly 630 or 10, so the equality test is reliable. From
            // x 200, step 22 reaches 640, is clamped to 630 and turns back at -5.
            step_x = x == 630.0F ? -next_speed() : next_speed();
            colour = (colour + 1) % 16;
        }
        if (y > 470.0F || y < 10.0F) {
            y = y > 470.0F ? 470.0F : 10.0F;
            step_y = y == 470.0F ? -next_speed() : next_speed();
            colour = (colour + 1) % 16;
        }
    }
    return calls;
}

std::vector<platform::DrawingCall> wipe_calls() {
    std::vector<platform::DrawingCall> calls;
    for (int radius = 1; radius <= 1000; ++radius) {
        platform::DrawingCall call{};
        call.integer_centre = true;
        call.int_centre_x = 320;
        call.int_centre_y = 240;
        call.radius = static_cast<float>(radius);
        call.colour = 0;
        calls.push_back(call);
    }
    return calls;
}

std::vector<platform::DrawingCall> wipe_calls(float aspect) {
    std::vector<platform::DrawingCall> calls = wipe_calls();
    for (platform::DrawingCall& call : calls) {
        call.has_aspect = true;
        call.aspect = aspect;
    }
    return calls;
}

}  // namespace korvel::bench
