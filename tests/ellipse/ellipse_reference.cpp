/*
 * Draws the outline of an ellipse into a picture with one byte per pixel, as a plain reference to
 * compare other drawing with. The call is checked first, in a fixed order of centre, colour, sign
 * of the radius and size of the radius, and the first failure returns its error code before a
 * pixel is written. The aspect then selects one axis to squeeze, and an integer circle walk plots
 * the mirrored points through that squeeze.
 */
#include "tests/ellipse/ellipse_reference.h"

#include <cmath>
#include <cstddef>

namespace korvel::reference {
namespace {

constexpr int width = platform::picture_width;
constexpr int height = platform::picture_height;
constexpr int illegal_function_call = 5;
constexpr int overflow = 6;

// Nearest whole number, a half going to the even neighbour, worked out by
// hand from the floor rather than through the rounding mode.
double round_half_even(double value) {
    const double below = std::floor(value);
    const double above = below + 1.0;
    const double rest = value - below;
    if (rest < 0.5) {
        return below;
    }
    if (rest > 0.5) {
        return above;
    }
    // A half goes to the even side for negative values too: 2.5 gives 2, 3.5 gives 4 and -1.5
    // gives -2.
    return std::fmod(below, 2.0) == 0.0 ? below : above;
}

// A Real rounded to a signed 16-bit integer; false when it does not fit or is
// not a number.
bool to_int16(float value, std::int64_t& result) {
    const double wide = static_cast<double>(value);
    if (std::isnan(wide)) {
        return false;
    }
    const double rounded = round_half_even(wide);
    // The range is tested after rounding, so 32767.25 still fits while 32767.5 becomes 32768 and
    // does not.
    if (rounded < -32768.0 || rounded > 32767.0) {
        return false;
    }
    result = static_cast<std::int64_t>(rounded);
    return true;
}

enum class Axis { none, vertical, horizontal };

// The fraction counts 65536ths, and the added 32768 rounds to nearest: half of 3 is (98304 +
// 32768) / 65536 = 2.
std::int64_t squeeze(std::int64_t fraction, std::int64_t t) {
    // floor((F * t + 32768) / 65536); F * t + 32768 is never negative here.
    return (fraction * t + 32768) / 65536;
}

}  // namespace

int draw_reference(std::uint8_t* pixels, const platform::DrawingCall& call, int foreground_colour,
                   float default_aspect) {
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    if (call.integer_centre) {
        cx = call.int_centre_x;
        cy = call.int_centre_y;
    } else if (!to_int16(call.centre_x, cx) || !to_int16(call.centre_y, cy)) {
        return overflow;
    }

    if (call.colour < -1) {
        return illegal_function_call;
    }
    int colour = call.colour == -1 ? foreground_colour : call.colour;
    if (colour > 15) {
        colour = 15;
    }

    // The sign bit also catches -0.0, and a large negative radius ends here and not as an
    // overflow.
    if (std::signbit(call.radius)) {
        return illegal_function_call;
    }
    std::int64_t radius = 0;
    if (!to_int16(call.radius, radius)) {
        return overflow;
    }

    const double aspect = static_cast<double>(call.has_aspect ? call.aspect : default_aspect);
    Axis axis = Axis::none;
    std::int64_t fraction = 65536;
    if (!(aspect >= 0.0)) {
        // A negative aspect, or one that is not a number, draws flat.
        axis = Axis::vertical;
        fraction = 0;
    } else if (aspect <= 1.0) {
        axis = Axis::vertical;
        fraction = static_cast<std::int64_t>(round_half_even(aspect * 65536.0));
    } else {
        axis = Axis::horizontal;
        fraction = static_cast<std::int64_t>(round_half_even(65536.0 / aspect));
    }
    // An aspect just off 1 can round to the full 65536, which is a plain circle.
    if (fraction >= 65536) {
        axis = Axis::none;
        fraction = 65536;
    }

    const auto across = [&](std::int64_t t) { return axis == Axis::horizontal ? squeeze(fraction, t) : t; };
    const auto upright = [&](std::int64_t t) { return axis == Axis::vertical ? squeeze(fraction, t) : t; };
    const auto plot = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(colour);
        }
    };

    std::int64_t u = 0;
    std::int64_t v = radius;
    // The sign of e decides when v steps inwards. Both updates use the values from before their
    // step, so their order matters. Radius 3 visits (0,3), (1,3) and (2,2); radius 0 plots the
    // centre alone.
    std::int64_t e = 1 - radius;
    while (true) {
        for (const int sx : {-1, 1}) {
            for (const int sy : {-1, 1}) {
                plot(cx + sx * across(u), cy + sy * upright(v));
                plot(cx + sx * across(v), cy + sy * upright(u));
            }
        }
        if (u >= v) {
            break;
        }
        if (e >= 0) {
            e = e + 2 - 2 * v;
            v = v - 1;
        }
        e = e + 2 * u + 3;
        u = u + 1;
    }
    return 0;
}

}  // namespace korvel::reference
