#include "services/outline_clip.h"

#include <algorithm>

#include "services/outline_walk.h"
#include "services/screen.h"

namespace korvel {
namespace {

// Offsets t >= 0 whose scaled value S(t) = floor((F t + 32768) / 65536)
// lies from `low` to `high`: they run from `first` to `last`.
struct OffsetRange {
    std::int64_t first;
    std::int64_t last;
};

OffsetRange offsets_scaling_into(std::uint32_t fraction, std::int64_t low, std::int64_t high) {
    if (fraction == 65536U) {
        return OffsetRange{std::max<std::int64_t>(low, 0), high};
    }
    if (fraction == 0U) {
        // Every offset scales to 0.
        return low <= 0 && high >= 0 ? OffsetRange{0, beyond_every_step} : OffsetRange{1, 0};
    }
    const std::int64_t f = fraction;
    OffsetRange range{0, -1};
    // S(t) >= low  <=>  F t >= 65536 low - 32768.
    const std::int64_t least_product = 65536 * low - 32768;
    range.first = least_product <= 0 ? 0 : (least_product + f - 1) / f;
    // S(t) <= high  <=>  F t <= 65536 (high + 1) - 32769.
    const std::int64_t most_product = 65536 * (high + 1) - 32769;
    range.last = most_product < 0 ? -1 : most_product / f;
    return range;
}

// The offsets along one axis, from first to last, that keep
// centre + sign * offset from 0 to extent - 1 (of either sign).
constexpr OffsetRange offsets_on_screen(int centre, int sign, int extent) {
    return sign > 0 ? OffsetRange{-static_cast<std::int64_t>(centre), static_cast<std::int64_t>(extent - 1 - centre)}
                    : OffsetRange{static_cast<std::int64_t>(centre - (extent - 1)), static_cast<std::int64_t>(centre)};
}

// The steps whose v lies in `range`.
OffsetRange steps_with_v_in(int radius, OffsetRange range) {
    if (range.first > range.last) {
        return OffsetRange{1, 0};
    }
    return OffsetRange{first_step_with_v_at_most(radius, range.last), last_step_with_v_at_least(radius, range.first)};
}

// Offsets along one axis that keep a point on the screen, on the side of the
// centre that `sign` names: as offsets, and as the steps at which v has them.
struct AxisReach {
    OffsetRange offsets;  // u of a step must lie here when u feeds this axis
    OffsetRange v_steps;  // steps at which v lies in `offsets`
};

AxisReach axis_reach(int radius, std::uint32_t fraction, int centre, int sign, int extent) {
    const OffsetRange on_screen = offsets_on_screen(centre, sign, extent);
    const OffsetRange offsets = offsets_scaling_into(fraction, on_screen.first, on_screen.last);
    return AxisReach{offsets, steps_with_v_in(radius, offsets)};
}

}  // namespace

std::array<StepRange, 8> arc_steps_on_screen(const Outline& outline, AxisFractions fractions, int last_step) {
    const int r = outline.radius;
    // Index 0 for the side of sign +1, 1 for sign -1.
    const std::array<AxisReach, 2> across{axis_reach(r, fractions.across, outline.centre_x, 1, screen_width),
                                          axis_reach(r, fractions.across, outline.centre_x, -1, screen_width)};
    const std::array<AxisReach, 2> upright{axis_reach(r, fractions.upright, outline.centre_y, 1, screen_height),
                                           axis_reach(r, fractions.upright, outline.centre_y, -1, screen_height)};
    std::array<StepRange, 8> steps{};
    for (std::size_t i = 0; i < outline_arcs.size(); ++i) {
        const Arc& arc = outline_arcs[i];
        const AxisReach& x = across[arc.sign_x > 0 ? 0 : 1];
        const AxisReach& y = upright[arc.sign_y > 0 ? 0 : 1];
        const OffsetRange by_x = arc.across_from_v ? x.v_steps : x.offsets;
        const OffsetRange by_y = arc.across_from_v ? y.offsets : y.v_steps;
        const std::int64_t first = std::max({by_x.first, by_y.first, std::int64_t{0}});
        const std::int64_t last = std::min({by_x.last, by_y.last, static_cast<std::int64_t>(last_step) - 1});
        steps[i] = first > last ? StepRange{1, 0} : StepRange{static_cast<int>(first), static_cast<int>(last)};
    }
    return steps;
}

}  // namespace korvel
