/*
 * Checks the random generator and its clock seeding bit for bit. Tests write the state in
 * chance_state() or seed it from a scripted headless clock, then compare the next draw or pick
 * with fixed numbers. Where a particular draw is needed, state_before finds the state one step
 * earlier. The fixture's fresh run comes first, as expected states depend on the starting low
 * byte.
 */
#include "services/chance.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/headless/headless.h"
#include "tests/support/fresh_run.h"

namespace korvel {
namespace {

constexpr double two_to_24 = 16777216.0;

// The state that the generator advances to `target`: the inverse of one step.
std::uint32_t state_before(std::uint32_t target) {
    // Modular inverse of the (odd) multiplier by Newton's iteration.
    std::uint32_t inverse = random_multiplier;
    // An odd number is its own inverse modulo 8, so the start has 3 right bits and each round
    // doubles them: 6, 12, 24, 48. Unsigned wrap-around keeps the arithmetic modulo 2^32.
    for (int i = 0; i < 5; ++i) {
        inverse *= 2U - random_multiplier * inverse;
    }
    return ((target - random_increment) * inverse) & random_mask;
}

class ChanceTest : public ::testing::Test {
protected:
    void SetUp() override { testing::fresh_run(); }

    static void reseed_at(int hours, int minutes, int seconds, int hundredths) {
        headless::state().clock_script.push_back(platform::TimeOfDay{hours, minutes, seconds, hundredths});
        reseed_from_clock(testing::test_site);
    }
};

TEST_F(ChanceTest, StartSequenceWithoutReseed) {
    EXPECT_EQ(chance_state().random_state, 0x050000U);
    EXPECT_EQ(next_random(), static_cast<float>(11837123 / two_to_24));
    EXPECT_EQ(chance_state().random_state, 0xB49EC3U);
    EXPECT_EQ(next_random(), static_cast<float>(8949370 / two_to_24));
    EXPECT_EQ(chance_state().random_state, 0x888E7AU);
    EXPECT_EQ(next_random(), static_cast<float>(9722709 / two_to_24));
    EXPECT_EQ(chance_state().random_state, 0x945B55U);
    EXPECT_NEAR(static_cast<double>(11837123 / two_to_24), 0.7055475, 1e-7);
}

TEST_F(ChanceTest, NoonReseedInTheFirstPass) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(clock_reading(4320000))), 0x40E5180000000000ULL);
    reseed_at(12, 0, 0, 0);
    // The seed word 0x58E5 fills the upper 16 bits; the low byte is still the 00 of the starting
    // state 0x050000.
    EXPECT_EQ(chance_state().random_state, 0x58E500U);
    EXPECT_EQ(next_random(), static_cast<float>(0x8CEFC3 / two_to_24));
}

TEST_F(ChanceTest, MidnightReseedInTheFirstPass) {
    reseed_at(0, 0, 0, 0);
    EXPECT_EQ(chance_state().random_state, 0U);
    EXPECT_EQ(next_random(), static_cast<float>(0xC39EC3 / two_to_24));
}

TEST_F(ChanceTest, ClockReadings) {
    struct Case {
        int hours, minutes, seconds, hundredths;
        float reading;
    };
    // Floats from 32768 to 65536 lie 1/256 apart, so 45296.78 lands on 45296 + 200/256; above that
    // the gap is 1/128 and .99 becomes 127/128.
    const Case cases[] = {
        {12, 34, 56, 78, 45296.78125F},
        {23, 59, 59, 99, 86399.9921875F},
        {0, 0, 0, 0, 0.0F},
        {12, 0, 0, 0, 43200.0F},
    };
    for (const Case& c : cases) {
        headless::state().clock_script.push_back(platform::TimeOfDay{c.hours, c.minutes, c.seconds, c.hundredths});
        EXPECT_EQ(read_clock(testing::test_site), c.reading)
            << c.hours << ":" << c.minutes << ":" << c.seconds << "." << c.hundredths;
    }
    // The expected words equal the top two 16-bit words of the reading as a double, xored: 0x40E6
    // ^ 0x1E19 = 0x5EFF, and for noon 0x40E5 ^ 0x1800 = 0x58E5.
    EXPECT_EQ(seed_word(45296.78125F), 0x5EFF);
    EXPECT_EQ(seed_word(43200.0F), 0x58E5);
}

// The widest float gap among a day's seconds is 1/128, less than 0.01, so neighbouring hundredths
// can stay distinct through all 24 x 60 x 60 x 100 readings.
TEST_F(ChanceTest, EveryHundredthOfTheDayReadsDifferently) {
    float previous = -1.0F;
    for (std::int32_t n = 0; n < 8640000; ++n) {
        const float reading = clock_reading(n);
        ASSERT_GT(reading, previous) << n;
        ASSERT_EQ(reading, static_cast<float>(n / 100.0L)) << n;  // nearest to the exact quotient
        previous = reading;
    }
    EXPECT_LT(previous, 86400.0F);
}

TEST_F(ChanceTest, ReseedKeepsTheLowByte) {
    chance_state().random_state = 0x123456;
    reseed_at(12, 0, 0, 0);
    EXPECT_EQ(chance_state().random_state, 0x58E556U);
    const float after_first = next_random();

    chance_state().random_state = 0xABCD57;
    reseed_at(12, 0, 0, 0);
    EXPECT_EQ(chance_state().random_state, 0x58E557U);
    // Both reseeds read noon; only the kept low byte, 0x56 or 0x57, sets the draws apart.
    EXPECT_NE(next_random(), after_first);
}

TEST_F(ChanceTest, PickBounds) {
    for (const double n : {1.0, 2.0, 3.0, 16.0, 480.0, 640.0, 16777216.0}) {
        // The highest draw is (2^24 - 1) / 2^24, so its product with n falls just short of n, and
        // 1 plus the whole part is n.
        chance_state().random_state = state_before(0xFFFFFF);
        EXPECT_EQ(pick(n), static_cast<float>(n)) << n;
        chance_state().random_state = state_before(0);
        EXPECT_EQ(pick(n), 1.0F) << n;
    }
}

TEST_F(ChanceTest, PickFormsTheProductExactly) {
    // 1,642,769 / 2^24 x 480 is 46.99999809...: a product rounded to a float
    // first would be 47.0 and give 48.
    chance_state().random_state = state_before(1642769);
    EXPECT_EQ(pick(480.0), 47.0F);
}

TEST_F(ChanceTest, PickMatchesTheIntegerFormOverManyStates) {
    for (std::uint32_t s = 0; s < 0x1000000; s += 997) {
        for (const std::uint64_t n : {2U, 3U, 16U, 480U, 640U}) {
            chance_state().random_state = state_before(s);
            // The product needs 64 bits: a state near 2^24 times 640 passes 2^32.
            const float expected = static_cast<float>(1 + ((static_cast<std::uint64_t>(s) * n) >> 24U));
            ASSERT_EQ(pick(static_cast<double>(n)), expected) << s << " " << n;
        }
    }
}

TEST_F(ChanceTest, RoundToIntHalvesGoToEven) {
    struct Case {
        double x;
        std::int16_t expected;
    };
    const Case cases[] = {
        {32767.4, 32767}, {-32768.5, -32768}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {16.0, 16}, {-0.4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_to_int(c.x, testing::test_site), c.expected) << c.x;
    }
}

TEST_F(ChanceTest, RoundToIntOutOfRangeIsOverflow) {
    // 32767.5 goes to the even 32768, one past the 16-bit range, while -32768.6 rounds to -32769.
    for (const double x :
         {32767.5, -32768.6, 1e9, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // Without a fresh run, the message left by the previous value could satisfy the search
        // below.
        testing::fresh_run();
        try {
            round_to_int(x, testing::test_site);
            FAIL() << "no failure for " << x;
        } catch (const headless::RunEnded& ended) {
            EXPECT_EQ(ended.exit_code, 255);
        }
        EXPECT_NE(headless::state().output.find("\r\nOverflow in module KORVEL   at address "), std::string::npos) << x;
    }
}

}  // namespace
}  // namespace korvel
