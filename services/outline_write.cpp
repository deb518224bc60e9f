// Writes an outline into the picture. A figure whose box lies wholly on the
// screen is walked once and its eight points a step are written untested.
// Any other figure has its walk cut into stretches at the steps where one of
// its eight mirrored arcs comes onto the screen or leaves it; each stretch is
// walked once, writing only the arcs that are on the screen all along it, and
// stretches with none are jumped over, so that the cost follows the pixels
// that land.
//
// The walking loops are compiled once for each scaled axis, so that the
// axis without scaling costs no multiplication.
#include <algorithm>
#include <array>
#include <cstddef>

#include "services/ellipse.h"
#include "services/outline_clip.h"
#include "services/outline_walk.h"

namespace korvel {
namespace {

constexpr std::ptrdiff_t row = screen_width;

// The horizontal offset, in pixels, and the vertical offset, in places of
// the picture (rows of screen_width), of an offset t along the walk.
template <ScaledAxis axis>
constexpr std::ptrdiff_t across(std::uint32_t fraction, int t) {
    if constexpr (axis == ScaledAxis::horizontal) {
        return scale_offset(fraction, t);
    } else {
        return t;
    }
}

template <ScaledAxis axis>
constexpr std::ptrdiff_t upright(std::uint32_t fraction, int t) {
    if constexpr (axis == ScaledAxis::vertical) {
        return std::ptrdiff_t{scale_offset(fraction, t)} * row;
    } else {
        return std::ptrdiff_t{t} * row;
    }
}

// Where each arc's point of one step lies in the picture, relative to the
// centre's place, in the order of outline_arcs.
using ArcOffsets = std::array<std::ptrdiff_t, 8>;

template <ScaledAxis axis>
ArcOffsets arc_offsets(std::uint32_t fraction, const WalkPoint& point) {
    const std::ptrdiff_t hu = across<axis>(fraction, point.u);
    const std::ptrdiff_t hv = across<axis>(fraction, point.v);
    const std::ptrdiff_t wu = upright<axis>(fraction, point.u);
    const std::ptrdiff_t wv = upright<axis>(fraction, point.v);
    return ArcOffsets{wv + hu, wv - hu, -wv + hu, -wv - hu, wu + hv, wu - hv, -wu + hv, -wu - hv};
}

// The centre's place in the picture; it may lie outside it.
std::ptrdiff_t centre_place(const Outline& outline) {
    return std::ptrdiff_t{outline.centre_y} * row + outline.centre_x;
}

void put_if_on_screen(std::uint8_t* pixels, int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) {
        pixels[static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x)] = colour;
    }
}

// The eight points of one step, each tested.
void put_eight_tested(std::uint8_t* pixels, const Outline& outline, const WalkPoint& point) {
    const AxisFractions fractions = axis_fractions(outline);
    const int hu = scale_offset(fractions.across, point.u);
    const int hv = scale_offset(fractions.across, point.v);
    const int wu = scale_offset(fractions.upright, point.u);
    const int wv = scale_offset(fractions.upright, point.v);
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

void put_all_arcs(std::uint8_t* pixels, std::ptrdiff_t centre, std::uint8_t colour, const ArcOffsets& offsets) {
    for (const std::ptrdiff_t offset : offsets) {
        pixels[centre + offset] = colour;
    }
}

// The whole walk of a figure lying wholly on the screen, no point tested.
template <ScaledAxis axis>
void write_untested(std::uint8_t* pixels, const Outline& outline) {
    const std::ptrdiff_t centre = centre_place(outline);
    const std::uint8_t colour = outline.colour;
    const std::uint32_t fraction = outline.fraction;
    WalkPoint point = walk_start(outline.radius);
    for (;;) {
        put_all_arcs(pixels, centre, colour, arc_offsets<axis>(fraction, point));
        if (point.u >= point.v) {
            return;
        }
        walk_step(point);
    }
}

// The arcs of one stretch, one bit each, in the order of outline_arcs: the
// low four are the arcs whose x comes from u, the high four those whose x
// comes from v.
using ArcSet = unsigned;
constexpr ArcSet all_arcs = 0xFFU;
constexpr ArcSet arcs_across_from_u = 0x0FU;
constexpr ArcSet arcs_across_from_v = 0xF0U;

// Walks `point` on to step `end`, writing the arcs of `arcs` at every step;
// all of them are on the screen all along. The sets that come up most (all
// arcs, or the four of one kind) have loops of their own.
template <ScaledAxis axis>
void write_stretch(std::uint8_t* pixels, const Outline& outline, WalkPoint& point, int end, ArcSet arcs) {
    const std::ptrdiff_t centre = centre_place(outline);
    const std::uint8_t colour = outline.colour;
    const std::uint32_t fraction = outline.fraction;
    if (arcs == all_arcs) {
        for (; point.u < end; walk_step(point)) {
            put_all_arcs(pixels, centre, colour, arc_offsets<axis>(fraction, point));
        }
    } else if (arcs == arcs_across_from_u) {
        for (; point.u < end; walk_step(point)) {
            const std::ptrdiff_t hu = across<axis>(fraction, point.u);
            const std::ptrdiff_t wv = upright<axis>(fraction, point.v);
            pixels[centre + wv + hu] = colour;
            pixels[centre + wv - hu] = colour;
            pixels[centre - wv + hu] = colour;
            pixels[centre - wv - hu] = colour;
        }
    } else if (arcs == arcs_across_from_v) {
        for (; point.u < end; walk_step(point)) {
            const std::ptrdiff_t hv = across<axis>(fraction, point.v);
            const std::ptrdiff_t wu = upright<axis>(fraction, point.u);
            pixels[centre + wu + hv] = colour;
            pixels[centre + wu - hv] = colour;
            pixels[centre - wu + hv] = colour;
            pixels[centre - wu - hv] = colour;
        }
    } else {
        // The same arcs are left out at every step of the stretch, so these
        // tests always go the same way and cost next to nothing.
        for (; point.u < end; walk_step(point)) {
            const ArcOffsets offsets = arc_offsets<axis>(fraction, point);
            for (std::size_t arc = 0; arc < offsets.size(); ++arc) {
                if ((arcs >> arc & 1U) != 0) {
                    pixels[centre + offsets[arc]] = colour;
                }
            }
        }
    }
}

template <ScaledAxis axis>
void write_clipped(std::uint8_t* pixels, const Outline& outline) {
    const int last_step = last_walk_step(outline.radius);
    const std::array<StepRange, 8> steps = arc_steps_on_screen(outline, axis_fractions(outline), last_step);
    // The steps at which some arc comes onto the screen or leaves it.
    std::array<int, 16> cuts{};
    std::size_t cut_count = 0;
    for (const StepRange& range : steps) {
        if (range.first <= range.last) {
            cuts[cut_count++] = range.first;
            cuts[cut_count++] = range.last + 1;
        }
    }
    // Sixteen cuts at most: sorted by insertion.
    for (std::size_t i = 1; i < cut_count; ++i) {
        const int cut = cuts[i];
        std::size_t j = i;
        for (; j > 0 && cuts[j - 1] > cut; --j) {
            cuts[j] = cuts[j - 1];
        }
        cuts[j] = cut;
    }

    WalkPoint point = walk_start(outline.radius);
    for (std::size_t i = 0; i + 1 < cut_count; ++i) {
        const int begin = cuts[i];
        const int end = cuts[i + 1];
        ArcSet arcs = 0;
        for (std::size_t arc = 0; arc < steps.size(); ++arc) {
            if (begin < end && steps[arc].first <= begin && steps[arc].last >= end - 1) {
                arcs |= 1U << arc;
            }
        }
        if (arcs == 0) {
            continue;
        }
        if (point.u != begin) {
            point = walk_point_before_last(outline.radius, begin);
        }
        write_stretch<axis>(pixels, outline, point, end, arcs);
    }
    put_eight_tested(pixels, outline, last_walk_point(outline.radius, last_step));
}

// The steps of one marked stretch: short enough that the boxes around its
// eight arcs hug the outline, long enough that marking costs little next
// to writing.
constexpr int marked_stretch = 16;

// Marks, for each of the eight arcs, the box around its points over the
// steps [first, last], whose u runs from first to last and v from high down
// to low.
void mark_arcs(const Outline& outline, const AxisFractions& fractions, int first, int last, int low, int high) {
    const auto across_offset = [&](int t) { return scale_offset(fractions.across, t); };
    const auto upright_offset = [&](int t) { return scale_offset(fractions.upright, t); };
    for (const Arc& arc : outline_arcs) {
        // The arc's x comes from (a0 .. a1) across, its y from (b0 .. b1) upright.
        const int a0 = arc.across_from_v ? low : first;
        const int a1 = arc.across_from_v ? high : last;
        const int b0 = arc.across_from_v ? first : low;
        const int b1 = arc.across_from_v ? last : high;
        const int x_near = outline.centre_x + arc.sign_x * across_offset(a0);
        const int x_far = outline.centre_x + arc.sign_x * across_offset(a1);
        const int y_near = outline.centre_y + arc.sign_y * upright_offset(b0);
        const int y_far = outline.centre_y + arc.sign_y * upright_offset(b1);
        const int left = std::min(x_near, x_far);
        const int right = std::max(x_near, x_far);
        const int top = std::min(y_near, y_far);
        const int bottom = std::max(y_near, y_far);
        if (right >= 0 && left < screen_width && bottom >= 0 && top < screen_height) {
            platform::mark_changed(std::max(left, 0), std::max(top, 0), std::min(right, screen_width - 1),
                                   std::min(bottom, screen_height - 1));
        }
    }
}

// Tells the platform what the outline may have changed: the arcs' boxes a
// stretch of steps at a time, where one box around the figure would take in
// all of its inside.
void mark_outline(const Outline& outline) {
    const AxisFractions fractions = axis_fractions(outline);
    const int last_step = last_walk_step(outline.radius);
    const auto point_at = [&](int step) {
        return step < last_step ? walk_point_before_last(outline.radius, step)
                                : last_walk_point(outline.radius, last_step);
    };
    WalkPoint from = walk_start(outline.radius);
    for (int first = 0; first <= last_step; first += marked_stretch) {
        const int last = std::min(first + marked_stretch - 1, last_step);
        const WalkPoint to = point_at(last);
        mark_arcs(outline, fractions, first, last, to.v, from.v);
        if (last < last_step) {
            from = point_at(last + 1);
        }
    }
}

}  // namespace

void write_outline(std::uint8_t* pixels, const Outline& outline) {
    const AxisFractions fractions = axis_fractions(outline);
    const int half_width = scale_offset(fractions.across, outline.radius);
    const int half_height = scale_offset(fractions.upright, outline.radius);
    const int left = outline.centre_x - half_width;
    const int right = outline.centre_x + half_width;
    const int top = outline.centre_y - half_height;
    const int bottom = outline.centre_y + half_height;

    if (right < 0 || left >= screen_width || bottom < 0 || top >= screen_height) {
        return;  // the box misses the screen
    }
    const bool wholly_on_screen = left >= 0 && right < screen_width && top >= 0 && bottom < screen_height;
    switch (outline.scaled_axis) {
    case ScaledAxis::none:
        wholly_on_screen ? write_untested<ScaledAxis::none>(pixels, outline)
                         : write_clipped<ScaledAxis::none>(pixels, outline);
        break;
    case ScaledAxis::vertical:
        wholly_on_screen ? write_untested<ScaledAxis::vertical>(pixels, outline)
                         : write_clipped<ScaledAxis::vertical>(pixels, outline);
        break;
    case ScaledAxis::horizontal:
        wholly_on_screen ? write_untested<ScaledAxis::horizontal>(pixels, outline)
                         : write_clipped<ScaledAxis::horizontal>(pixels, outline);
        break;
    }
    mark_outline(outline);
}

}  // namespace korvel
