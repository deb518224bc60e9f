// Writes an outline into the picture. A figure whose box lies wholly on the
// screen is walked once and its eight points a step are written untested.
// Any other figure is written arc by arc, each arc walked over just the
// steps that keep it on the screen, so that its cost follows the pixels that
// land; small figures, where that would cost more than it saves, test every
// point instead.
#include <algorithm>
#include <cstddef>

#include "services/ellipse.h"
#include "services/outline_clip.h"
#include "services/outline_walk.h"

namespace korvel {
namespace {

// Below this many steps a figure that crosses an edge is cheaper to walk
// with a test for every point than to clip arc by arc.
constexpr int least_steps_worth_clipping = 24;

constexpr int scaled(std::uint32_t fraction, int offset) { return scale_offset(fraction, offset); }

std::size_t pixel_index(int x, int y) {
    return static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x);
}

bool on_screen(int x, int y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

void put_if_on_screen(std::uint8_t* pixels, int x, int y, std::uint8_t colour) {
    if (on_screen(x, y)) {
        pixels[pixel_index(x, y)] = colour;
    }
}

// The eight points of one step, each tested.
void put_eight_tested(std::uint8_t* pixels, const Outline& outline, AxisFractions fractions, const WalkPoint& point) {
    const int hu = scaled(fractions.across, point.u);
    const int hv = scaled(fractions.across, point.v);
    const int wu = scaled(fractions.upright, point.u);
    const int wv = scaled(fractions.upright, point.v);
    const int cx = outline.centre_x;
    const int cy = outline.centre_y;
    const std::uint8_t c = outline.colour;
    put_if_on_screen(pixels, cx + hu, cy + wv, c);
    put_if_on_screen(pixels, cx - hu, cy + wv, c);
    put_if_on_screen(pixels, cx + hu, cy - wv, c);
    put_if_on_screen(pixels, cx - hu, cy - wv, c);
    put_if_on_screen(pixels, cx + hv, cy + wu, c);
    put_if_on_screen(pixels, cx - hv, cy + wu, c);
    put_if_on_screen(pixels, cx + hv, cy - wu, c);
    put_if_on_screen(pixels, cx - hv, cy - wu, c);
}

// The whole walk, every point tested.
void write_tested(std::uint8_t* pixels, const Outline& outline, AxisFractions fractions) {
    WalkPoint point = walk_start(outline.radius);
    for (;;) {
        put_eight_tested(pixels, outline, fractions, point);
        if (point.u >= point.v) {
            return;
        }
        walk_step(point);
    }
}

// The whole walk of a figure lying wholly on the screen, no point tested.
void write_untested(std::uint8_t* pixels, const Outline& outline, AxisFractions fractions) {
    std::uint8_t* const centre = pixels + pixel_index(outline.centre_x, outline.centre_y);
    const std::uint8_t c = outline.colour;
    WalkPoint point = walk_start(outline.radius);
    for (;;) {
        const std::ptrdiff_t hu = scaled(fractions.across, point.u);
        const std::ptrdiff_t hv = scaled(fractions.across, point.v);
        const std::ptrdiff_t wu = std::ptrdiff_t{scaled(fractions.upright, point.u)} * screen_width;
        const std::ptrdiff_t wv = std::ptrdiff_t{scaled(fractions.upright, point.v)} * screen_width;
        centre[wv + hu] = c;
        centre[wv - hu] = c;
        centre[-wv + hu] = c;
        centre[-wv - hu] = c;
        centre[wu + hv] = c;
        centre[wu - hv] = c;
        centre[-wu + hv] = c;
        centre[-wu - hv] = c;
        if (point.u >= point.v) {
            return;
        }
        walk_step(point);
    }
}

// One arc over the steps of `steps`, all of which put it on the screen.
void write_arc(std::uint8_t* pixels, const Outline& outline, AxisFractions fractions, const Arc& arc,
               StepRange steps) {
    WalkPoint point = walk_point_before_last(outline.radius, steps.first);
    const std::uint8_t c = outline.colour;
    for (int step = steps.first; step <= steps.last; ++step) {
        const int across = arc.across_from_v ? point.v : point.u;
        const int upright = arc.across_from_v ? point.u : point.v;
        const int x = outline.centre_x + arc.sign_x * scaled(fractions.across, across);
        const int y = outline.centre_y + arc.sign_y * scaled(fractions.upright, upright);
        pixels[pixel_index(x, y)] = c;
        walk_step(point);
    }
}

// Arc by arc over the steps before the last, then the last step tested.
void write_clipped(std::uint8_t* pixels, const Outline& outline, AxisFractions fractions, int last_step) {
    for (const Arc& arc : outline_arcs) {
        const StepRange steps = arc_steps_on_screen(outline, fractions, arc, last_step);
        if (steps.first <= steps.last) {
            write_arc(pixels, outline, fractions, arc, steps);
        }
    }
    put_eight_tested(pixels, outline, fractions, last_walk_point(outline.radius));
}

}  // namespace

void write_outline(std::uint8_t* pixels, const Outline& outline) {
    const AxisFractions fractions = axis_fractions(outline);
    const int half_width = scaled(fractions.across, outline.radius);
    const int half_height = scaled(fractions.upright, outline.radius);
    const int left = outline.centre_x - half_width;
    const int right = outline.centre_x + half_width;
    const int top = outline.centre_y - half_height;
    const int bottom = outline.centre_y + half_height;

    if (right < 0 || left >= screen_width || bottom < 0 || top >= screen_height) {
        return;  // the box misses the screen
    }
    if (left >= 0 && right < screen_width && top >= 0 && bottom < screen_height) {
        write_untested(pixels, outline, fractions);
    } else {
        const int last_step = last_walk_step(outline.radius);
        if (last_step < least_steps_worth_clipping) {
            write_tested(pixels, outline, fractions);
        } else {
            write_clipped(pixels, outline, fractions, last_step);
        }
    }
    platform::mark_changed(std::max(left, 0), std::max(top, 0), std::min(right, screen_width - 1),
                           std::min(bottom, screen_height - 1));
}

}  // namespace korvel
