/*
 * One shared generator state is rewritten by reseeding and by drawing, so results depend on call
 * order.
 */
#include "services/chance.h"

#include <bit>
#include <cmath>

#include "platform/platform.h"
#include "services/call_site.h"
#include "services/fatal_report.h"

namespace korvel {
namespace {
ChanceState the_chance;
}

ChanceState& chance_state() { return the_chance; }

// A reading of 1.0 widens to 0x3FF0000000000000 and gives 0x3FF0; the float's lowest three
// fraction bits are dropped.
std::uint16_t seed_word(float reading) {
    const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(reading));
    const auto high = static_cast<std::uint16_t>(bits >> 48U);
    const auto next = static_cast<std::uint16_t>(bits >> 32U);
    return static_cast<std::uint16_t>(high ^ next);
}

float read_clock(CallSite where) {
    note_call_site(where);
    const platform::TimeOfDay now = platform::time_of_day();
    return clock_reading(hundredths_since_midnight(now.hours, now.minutes, now.seconds, now.hundredths));
}

void reseed_from_clock(CallSite where) {
    const float reading = read_clock(where);
    // The low eight bits survive, so equal clock readings can still start different sequences.
    the_chance.random_state =
        (static_cast<std::uint32_t>(seed_word(reading)) << 8U) | (the_chance.random_state & 0xFFU);
}

float next_random() {
    the_chance.random_state = next_state(the_chance.random_state);
    // At most 16777215 / 16777216, which a float holds exactly, so 1.0 is never reached.
    return static_cast<float>(static_cast<double>(the_chance.random_state) / 16777216.0);
}

float pick(double n) {
    const double product = static_cast<double>(next_random()) * n;
    return static_cast<float>(std::floor(product) + 1.0);
}

std::int16_t round_to_int(double x, CallSite where) {
    note_call_site(where);
    // nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(x);
    // Written negated so that NaN fails too; 32767.5 rounds to 32768 and fails, but -32768.5
    // passes as -32768.
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
        fail_run(error_overflow);
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace korvel
