/*
 * Integer arithmetic between logical window sizes and buffer pixels, with scales in 120ths; a
 * scale under 120 counts as 120.
 */
#include "platform/linux/wayland/surface_scale.h"

#include <algorithm>

namespace korvel::platform {
namespace {

constexpr int one = 120;

int scaled(int logical, int scale_120) { return (logical * scale_120 + one / 2) / one; }

}  // namespace

SurfaceScale scale_surface(int logical_width, int logical_height, int scale_120, bool has_viewporter) {
    scale_120 = std::max(scale_120, one);
    if (scale_120 % one == 0 || !has_viewporter) {
        // Rounds up: 150 without a viewporter gives 269 / 120 = 2, so 800 logical become 1600
        // pixels.
        const int whole = (scale_120 + one - 1) / one;
        return SurfaceScale{whole, false, logical_width * whole, logical_height * whole};
    }
    return SurfaceScale{1, true, scaled(logical_width, scale_120), scaled(logical_height, scale_120)};
}

int output_scale_120(int whole_scale, int mode_width, int logical_width) {
    if (mode_width > 0 && logical_width > 0) {
        // Rounds to nearest: 2560 pixels over 1707 logical give 308053 / 1707 = 180.
        return std::max(one, (mode_width * one + logical_width / 2) / logical_width);
    }
    return std::max(1, whole_scale) * one;
}

int smallest_logical(int picture_pixels, int scale_120) {
    scale_120 = std::max(scale_120, one);
    // Rounds up, so that the buffer never falls short of the picture.
    return (picture_pixels * one + scale_120 - 1) / scale_120;
}

}  // namespace korvel::platform
