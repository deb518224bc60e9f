// Steering the generator in tests: states that make the next picks come out
// as a test needs them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "services/chance.h"

namespace korvel::testing {

// pick(n) as it comes out of the state after `state`, in integer form.
inline std::uint32_t pick_after(std::uint32_t state, std::uint64_t n) {
    return static_cast<std::uint32_t>(1 + ((next_state(state) * n) >> 24U));
}

// The first state from which picks of the given sizes give the wanted values
// (0 in `wanted` accepts any value).
inline std::optional<std::uint32_t> state_for_picks(const std::vector<std::uint64_t>& sizes,
                                                    const std::vector<std::uint32_t>& wanted) {
    for (std::uint32_t start = 0; start <= random_mask; ++start) {
        std::uint32_t state = start;
        bool all = true;
        for (std::size_t i = 0; i < sizes.size() && all; ++i) {
            const std::uint32_t value = pick_after(state, sizes[i]);
            all = wanted[i] == 0 || wanted[i] == value;
            state = next_state(state);
        }
        if (all) {
            return start;
        }
    }
    return std::nullopt;
}

}  // namespace korvel::testing
