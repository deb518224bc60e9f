/*
 * Turns a circle or ellipse call into pixels in two stages. Each overload packs its arguments into
 * one call record for a shared routine, which stamps it with the virtual time and has it checked
 * and converted to whole pixels. That routine then either fails the run or writes the outline and
 * lets the drawing's virtual time pass. The conversion changes no shared state and returns errors
 * as numbers, leaving its caller to act on them.
 */
#include "services/ellipse.h"

#include <algorithm>
#include <cmath>

#include "services/call_site.h"
#include "services/fatal_report.h"
#include "services/pacing.h"
#include "services/run.h"

namespace korvel {
namespace {

// The nearest whole number, halves to even, if it fits 16 bits.
bool round_to_16_bits(float value, int& rounded) {
    const double nearest = std::nearbyint(static_cast<double>(value));
    // Negated so that NaN, which fails both comparisons, is refused; `rounded` is then left as it
    // was.
    if (!(nearest >= -32768.0 && nearest <= 32767.0)) {
        return false;
    }
    rounded = static_cast<int>(nearest);
    return true;
}

// The call comes by value, built in place by the caller, and is noted as it
// is: a copy of it would read back in wide loads what was just stored field
// by field, and wait for those stores to land.
void draw(EllipseCall call, CallSite where) {
    // Noted before the checks, because a failure is reported at the last site noted.
    note_call_site(where);
    ScreenState& screen = screen_state();
    start_record().screen_used = true;
    call.begin_us = pacing_state().virtual_us;
    platform::note_drawing_call(call);
    const OutlinePlan plan = plan_outline(call, screen);
    // fail_run does not return, so a refused call writes no pixels and passes no drawing time.
    if (plan.error_number != 0) {
        fail_run(plan.error_number);
    }
    write_outline(screen.pixels.data(), plan.outline);
    pass_virtual_time(drawing_call_us);
}

}  // namespace

// The order of checks, centre then colour then radius, decides which error a call with several bad
// arguments gives.
OutlinePlan plan_outline(const EllipseCall& call, const ScreenState& screen) {
    OutlinePlan plan{0, Outline{0, 0, 0, 0, ScaledAxis::none, 65536}};
    Outline& outline = plan.outline;

    if (call.integer_centre) {
        outline.centre_x = call.int_centre_x;
        outline.centre_y = call.int_centre_y;
    } else if (!round_to_16_bits(call.centre_x, outline.centre_x) ||
               !round_to_16_bits(call.centre_y, outline.centre_y)) {
        plan.error_number = error_overflow;
        return plan;
    }

    if (call.colour < -1) {
        plan.error_number = error_illegal_function_call;
        return plan;
    }
    const int colour = call.colour == -1 ? screen.foreground_colour : call.colour;
    outline.colour = static_cast<std::uint8_t>(std::min(colour, 15));

    // The sign is tested before rounding, so -0.3 is refused though it would round to 0, and so is
    // -0.0.
    if (std::signbit(call.radius)) {
        plan.error_number = error_illegal_function_call;
        return plan;
    }
    if (!round_to_16_bits(call.radius, outline.radius)) {
        plan.error_number = error_overflow;
        return plan;
    }

    const double aspect = static_cast<double>(call.has_aspect ? call.aspect : screen.default_aspect);
    double fraction = 65536.0;
    if (std::isnan(aspect) || aspect < 0.0) {
        // Negative or undefined aspects are drawn flat, as aspect 0.
        fraction = 0.0;
        outline.scaled_axis = ScaledAxis::vertical;
    } else if (aspect <= 1.0) {
        fraction = std::nearbyint(aspect * 65536.0);
        outline.scaled_axis = ScaledAxis::vertical;
    } else {
        // Above 1 the width is squeezed by the inverse: aspect 2.0 gives 32768, which halves the
        // horizontal offsets.
        fraction = std::nearbyint(65536.0 / aspect);
        outline.scaled_axis = ScaledAxis::horizontal;
    }
    outline.fraction = static_cast<std::uint32_t>(fraction);
    // Aspects just off 1 can round to the full 65536, as 0.999999 does (65535.93), and are then
    // drawn as unscaled circles.
    if (outline.fraction >= 65536U) {
        outline.fraction = 65536U;
        outline.scaled_axis = ScaledAxis::none;
    }
    return plan;
}

using platform::integer_centre_call;
using platform::real_centre_call;
using platform::with_aspect;

void draw_ellipse(float centre_x, float centre_y, float radius, std::int16_t colour, CallSite where) {
    draw(real_centre_call(centre_x, centre_y, radius, colour), where);
}

void draw_ellipse(float centre_x, float centre_y, float radius, std::int16_t colour, float aspect, CallSite where) {
    draw(with_aspect(real_centre_call(centre_x, centre_y, radius, colour), aspect), where);
}

void draw_ellipse(std::int16_t centre_x, std::int16_t centre_y, float radius, std::int16_t colour, CallSite where) {
    draw(integer_centre_call(centre_x, centre_y, radius, colour), where);
}

void draw_ellipse(std::int16_t centre_x, std::int16_t centre_y, float radius, std::int16_t colour, float aspect,
                  CallSite where) {
    draw(with_aspect(integer_centre_call(centre_x, centre_y, radius, colour), aspect), where);
}

}  // namespace korvel
