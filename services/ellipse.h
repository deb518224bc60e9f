// Circle and ellipse outlines in exact integer arithmetic: one octant of a
// circle is walked and mirrored eight ways, and for an ellipse the offsets
// along one axis are squeezed by the aspect.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "services/call_site.h"
#include "services/screen.h"

namespace korvel {

inline constexpr std::int16_t foreground = -1;  // the colour of a call that names none

enum class ScaledAxis : std::uint8_t { none, vertical, horizontal };

// A drawing call once its arguments are converted to whole pixels.
struct Outline {
    int centre_x;
    int centre_y;
    int radius;
    std::uint8_t colour;
    ScaledAxis scaled_axis;
    std::uint32_t fraction;  // offsets along the scaled axis are multiplied by fraction / 65536
};

// The outcome of checking and converting a call: the error number of the
// first check that fails (0 when none does) and, when none does, the outline.
struct OutlinePlan {
    int error_number;
    Outline outline;
};

using EllipseCall = platform::DrawingCall;

OutlinePlan plan_outline(const EllipseCall& call, const ScreenState& screen);

// S(t): an offset along the scaled axis.
constexpr int scale_offset(std::uint32_t fraction, int offset) {
    return static_cast<int>((static_cast<std::int64_t>(fraction) * offset + 32768) >> 16);
}

// Writes the outline into a 640 x 480 picture, skipping points off it.
void write_outline(std::uint8_t* pixels, const Outline& outline);

void draw_ellipse(float centre_x, float centre_y, float radius, std::int16_t colour, CallSite where);
void draw_ellipse(float centre_x, float centre_y, float radius, std::int16_t colour, float aspect, CallSite where);
void draw_ellipse(std::int16_t centre_x, std::int16_t centre_y, float radius, std::int16_t colour, CallSite where);
void draw_ellipse(std::int16_t centre_x, std::int16_t centre_y, float radius, std::int16_t colour, float aspect,
                  CallSite where);

}  // namespace korvel
