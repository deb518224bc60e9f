// The show's source of chance: the time of day, a 24-bit linear congruential
// generator reseeded from it, and the rounding rules the show's values obey.
#pragma once

#include <cstdint>

#include "services/call_site.h"

namespace korvel {

inline constexpr std::uint32_t random_start_state = 0x050000;
inline constexpr std::uint32_t random_multiplier = 0xFD43FD;
inline constexpr std::uint32_t random_increment = 0xC39EC3;
inline constexpr std::uint32_t random_mask = 0xFFFFFF;

struct ChanceState {
    std::uint32_t random_state = random_start_state;
};

ChanceState& chance_state();

// Whole hundredths since local midnight, 0 to 8,639,999.
constexpr std::int32_t hundredths_since_midnight(int hours, int minutes, int seconds, int hundredths) {
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

// Seconds since midnight as the nearest float to hundredths / 100.
constexpr float clock_reading(std::int32_t hundredths) {
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

// The 16-bit word a reading puts into bits 8 to 23 of the state: the top two
// 16-bit words of the reading widened to a double, exclusive-ored.
std::uint16_t seed_word(float reading);

// Advances a state by one step of the generator.
constexpr std::uint32_t next_state(std::uint32_t state) {
    return (state * random_multiplier + random_increment) & random_mask;
}

float read_clock(CallSite where);
void reseed_from_clock(CallSite where);
float next_random();
// floor(next_random() x n) + 1, with the product formed exactly.
float pick(double n);
// Nearest integer, halves to even; outside -32768..32767 or NaN fails the run
// with "Overflow".
std::int16_t round_to_int(double x, CallSite where);

}  // namespace korvel
