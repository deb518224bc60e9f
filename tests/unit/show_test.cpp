/*
 * Runs the show's phases one at a time, and then whole passes, against the headless platform and
 * compares the recorded drawing calls with values worked out here. The random state is the thread
 * through it all: a test sets it, a phase draws from it in a fixed order, and the test repeats the
 * same draws to foretell each centre, colour and aspect. ShowState carries the bloom's last values
 * into the bouncer. Recording has to be switched on after each fresh run or screen, before the
 * phase starts.
 */
#include "show/show.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "services/chance.h"
#include "services/ellipse.h"
#include "tests/support/chance_control.h"
#include "tests/support/fresh_run.h"
#include "tests/support/run_end.h"

namespace korvel {
namespace {

using platform::DrawingCall;

// This refers to the live record, so an index means the calls since it was last cleared, and
// clearing it empties what the tests see.
const std::vector<DrawingCall>& calls() { return headless::state().drawing_calls; }

using testing::exit_code_of;

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::fresh_screen();
        headless::state().keep_drawing_calls = true;
    }

    // Sets a random state from which the next picks, out of the given sizes in order, come out as
    // wanted. Picks count from 1, so sizes {2, 2} with wanted {2, 1} make the first choice 2 and
    // the second 1. ASSERT_TRUE leaves only this helper when there is no such state; the calling
    // test goes on.
    static void use_state_for_picks(const std::vector<std::uint64_t>& sizes, const std::vector<std::uint32_t>& wanted) {
        const auto state = testing::state_for_picks(sizes, wanted);
        ASSERT_TRUE(state.has_value());
        chance_state().random_state = state.value_or(0);
    }
};

// Floats are compared exactly, as both sides are meant to come from the same arithmetic; a
// tolerance would hide a changed order of rounding.
void expect_call(const DrawingCall& call, float x, float y, float radius, int colour, const char* what) {
    EXPECT_FALSE(call.integer_centre) << what;
    EXPECT_EQ(call.centre_x, x) << what;
    EXPECT_EQ(call.centre_y, y) << what;
    EXPECT_EQ(call.radius, radius) << what;
    EXPECT_EQ(call.colour, colour) << what;
}

// A show state with the bouncer at (x, y) in `colour`, as a bloom phase leaves it.
ShowState bouncer_at(float x, float y, float colour) {
    ShowState show;
    show.bouncer_x = x;
    show.bouncer_y = y;
    show.colour = colour;
    return show;
}

// The values one bloom turn draws, worked out in integer form from the state.
struct TurnValues {
    float ring_x, ring_y, twin_x, twin_y, ellipse_aspect, bouncer_x, bouncer_y, colour;
};

// The order of these eight draws is the rule under test: ring, twin, aspect, bouncer, colour.
// Swapping two of them would shift every later value. The state is taken by reference, so the
// caller carries on with the draws that follow the turn's own.
TurnValues turn_values(std::uint32_t& state) {
    // The state is a fraction of 2^24, so the shift gives the whole part of n times that fraction,
    // 0 to n - 1: state 0x800000 with n = 480 gives 240. The 64-bit n keeps the product from
    // overflowing.
    const auto scaled = [&state](std::uint64_t n) {
        state = next_state(state);
        return static_cast<float>((state * n) >> 24U);
    };
    TurnValues values{};
    values.ring_x = scaled(480) + 100.0F;
    values.ring_y = scaled(320) + 100.0F;
    values.twin_x = scaled(480) + 100.0F;
    values.twin_y = scaled(320) + 100.0F;
    state = next_state(state);
    // The aspect keeps its fraction, from 0 to just under 5. It is worked out in double and
    // rounded to float once, at the end.
    values.ellipse_aspect = static_cast<float>(state / 16777216.0 * 5.0);
    values.bouncer_x = scaled(640) + 1.0F;
    values.bouncer_y = scaled(480) + 1.0F;
    // This gives 1 to 16, one more than the highest palette index.
    values.colour = scaled(16) + 1.0F;
    return values;
}

TEST_F(ShowTest, BloomTurnsDrawRingsThenTheirEraseThenFlowers) {
    std::uint32_t state = 0x3A5C01;
    chance_state().random_state = state;
    ShowState show;
    bloom_phase(show);
    // Two turns of 380 calls: 130 rings, 130 erasing rings, and four flower calls for each of the
    // 30 odd radii from 1 to 59.
    ASSERT_EQ(calls().size(), 760U);

    float last_flower_colour = 0.0F;
    TurnValues values{};
    for (std::size_t turn = 0; turn < 2; ++turn) {
        values = turn_values(state);
        const DrawingCall* call = &calls()[turn * 380];
        const auto ring_colour = static_cast<int>(values.colour);
        for (int r = 1; r <= 130; ++r, ++call) {
            expect_call(*call, values.ring_x, values.ring_y, static_cast<float>(r), ring_colour, "ring");
            EXPECT_FALSE(call->has_aspect);
        }
        for (int r = 1; r <= 130; ++r, ++call) {
            expect_call(*call, values.ring_x, values.ring_y, static_cast<float>(r), 0, "ring erase");
            EXPECT_FALSE(call->has_aspect);
        }
        for (int g = 1; g <= 59; g += 2) {
            // One draw serves all four calls of a radius, so the colour changes from radius to
            // radius but not within one.
            state = next_state(state);
            const int colour = static_cast<int>(1 + ((state * 16ULL) >> 24U));
            const auto fg = static_cast<float>(g);
            // The centre is moved sideways by the radius itself, so every circle of a flower
            // passes through the twin point.
            expect_call(call[0], values.twin_x + fg, values.twin_y, fg, colour, "right circle");
            expect_call(call[1], values.twin_x - fg, values.twin_y, fg, colour, "left circle");
            expect_call(call[2], values.ring_x + fg, values.ring_y, fg, colour, "right ellipse");
            expect_call(call[3], values.ring_x - fg, values.ring_y, fg, colour, "left ellipse");
            EXPECT_FALSE(call[0].has_aspect || call[1].has_aspect);
            EXPECT_TRUE(call[2].has_aspect && call[3].has_aspect);
            EXPECT_EQ(call[2].aspect, values.ellipse_aspect);
            EXPECT_EQ(call[3].aspect, values.ellipse_aspect);
            last_flower_colour = static_cast<float>(colour);
            call += 4;
        }
    }
    // The second turn's values are what the bouncer starts from.
    EXPECT_EQ(show.ring_x, values.ring_x);
    EXPECT_EQ(show.twin_y, values.twin_y);
    EXPECT_EQ(show.bouncer_x, values.bouncer_x);
    EXPECT_EQ(show.bouncer_y, values.bouncer_y);
    // The bouncer inherits the colour of the last flower, not the colour drawn for the rings of
    // that turn.
    EXPECT_EQ(show.colour, last_flower_colour);
    // Equal states show that the phase made exactly the draws repeated here, with none left over.
    EXPECT_EQ(chance_state().random_state, state);
}

TEST_F(ShowTest, BouncerMakesSevenHundredStepsFromTheBloomsEnd) {
    chance_state().random_state = 0x00BEEF;
    ShowState show;
    bloom_phase(show);
    // The copy keeps the starting values, since bouncer_phase gets the same object by reference.
    // Clearing the record then makes call 0 the bouncer's first circle.
    const ShowState after_bloom = show;
    headless::state().drawing_calls.clear();
    bouncer_phase(show);
    ASSERT_EQ(calls().size(), 700U);
    expect_call(calls()[0], after_bloom.bouncer_x, after_bloom.bouncer_y, 20.0F, static_cast<int>(after_bloom.colour),
                "first circle");
    for (const DrawingCall& call : calls()) {
        ASSERT_EQ(call.radius, 20.0F);
        ASSERT_FALSE(call.has_aspect);
        ASSERT_GE(call.colour, 0);
        // Sixteen is allowed because the bloom can hand it over as the starting colour.
        ASSERT_LE(call.colour, 16);
    }
    // Between walls the circle moves 5 or 20 pixels a step on each axis.
    for (std::size_t i = 1; i < calls().size(); ++i) {
        // A step that would pass a wall is cut short on the wall's line: from x = 620 a step of 20
        // ends at 630, a move of only 10. So any distance is accepted when the new centre stands
        // on a line.
        const float dx = std::fabs(calls()[i].centre_x - calls()[i - 1].centre_x);
        const float dy = std::fabs(calls()[i].centre_y - calls()[i - 1].centre_y);
        ASSERT_TRUE(dx == 5.0F || dx == 20.0F || calls()[i].centre_x == 630.0F || calls()[i].centre_x == 10.0F) << i;
        ASSERT_TRUE(dy == 5.0F || dy == 20.0F || calls()[i].centre_y == 470.0F || calls()[i].centre_y == 10.0F) << i;
    }
}

TEST_F(ShowTest, BouncerSetsOffRightAndDownWithTheVerticalChoiceFirst) {
    // Vertical choice 2 (fast), then horizontal choice 1 (slow).
    use_state_for_picks({2, 2}, {2, 1});
    ShowState show = bouncer_at(100.0F, 100.0F, 3.0F);
    bouncer_phase(show);
    // The unequal choices tell the order apart: drawn the other way round, they would give (120,
    // 105).
    EXPECT_EQ(calls()[1].centre_x, 105.0F);
    EXPECT_EQ(calls()[1].centre_y, 120.0F);
}

TEST_F(ShowTest, BounceAtTheRightWall) {
    // Slow horizontal step, then a leftward choice of 1 (-5) at the wall.
    use_state_for_picks({2, 2, 2}, {1, 1, 1});
    ShowState show = bouncer_at(628.0F, 240.0F, 3.0F);
    bouncer_phase(show);
    // 628 + 5 = 633 lies past the line, so x is held at 630 and the colour goes from 3 to 4. The
    // third pick is drawn there and turns x back to 625, while y keeps its 5 a step.
    expect_call(calls()[0], 628.0F, 240.0F, 20.0F, 3, "step 1");
    expect_call(calls()[1], 630.0F, 245.0F, 20.0F, 4, "step 2 stands on the wall line");
    expect_call(calls()[2], 625.0F, 250.0F, 20.0F, 4, "step 3 goes left by 5");
}

TEST_F(ShowTest, CornerAddsTwoColoursAndDrawsTheHorizontalChoiceFirst) {
    // Set-up slow on both axes; at the corner horizontal 2 (-20), vertical 1 (-5).
    use_state_for_picks({2, 2, 2, 2}, {1, 1, 2, 1});
    ShowState show = bouncer_at(628.0F, 468.0F, 7.0F);
    bouncer_phase(show);
    // Both axes pass their lines in one step, 633 and 473, and each adds one to the colour: 7 + 2
    // = 9. The unequal picks then show which axis draws first: 630 - 20 = 610 and 470 - 5 = 465.
    expect_call(calls()[1], 630.0F, 470.0F, 20.0F, 9, "at the corner");
    expect_call(calls()[2], 610.0F, 465.0F, 20.0F, 9, "away from the corner");
}

TEST_F(ShowTest, ColourFifteenPlusABounceDrawsBlack) {
    use_state_for_picks({2, 2, 2}, {1, 1, 1});
    ShowState show = bouncer_at(628.0F, 240.0F, 15.0F);
    bouncer_phase(show);
    // 15 + 1 = 16 becomes 0 at the wall, and with no further bounce the next circle stays black.
    EXPECT_EQ(calls()[0].colour, 15);
    EXPECT_EQ(calls()[1].colour, 0);
    EXPECT_EQ(calls()[2].colour, 0);
}

TEST_F(ShowTest, FirstCircleCanCarrySixteenAndTheNextIsBlack) {
    use_state_for_picks({2, 2}, {1, 1});
    ShowState show = bouncer_at(300.0F, 200.0F, 16.0F);
    bouncer_phase(show);
    // The starting colour is drawn as it came; 16 becomes 0 only on the way to the second circle,
    // without a wall being touched.
    EXPECT_EQ(calls()[0].colour, 16);
    EXPECT_EQ(calls()[1].colour, 0);
    // Colour 16 draws in white: the topmost point of the first circle, which
    // the second circle does not cross.
    EXPECT_EQ(screen_state().pixels[180 * screen_width + 300], 15);
}

TEST_F(ShowTest, KeyWaitingBeforeTheBouncerEndsTheRunAfterOneCircle) {
    // Three keys typed earlier: the first ends the run, the others stay.
    headless::state().keys = {{'a', 0x1E}, {'b', 0x30}, {0, 0x48}};
    ShowState show = bouncer_at(320.0F, 240.0F, 0.0F);
    EXPECT_EQ(exit_code_of([&] { bouncer_phase(show); }), 0);
    // The first circle is drawn before the keyboard is looked at, so one call is recorded even
    // with keys already waiting.
    EXPECT_EQ(calls().size(), 1U);
    ASSERT_EQ(headless::state().keys.size(), 2U);
    EXPECT_EQ(headless::state().keys[0].char_code, 'b');
    EXPECT_EQ(headless::state().output, "");
    EXPECT_FALSE(headless::state().picture_open);
}

TEST_F(ShowTest, RedirectedInputEndsTheRunAtTheFirstPoll) {
    for (const char* input : {"", "xyz", "\n"}) {
        // Each input ends its run, so each gets a new one. The input is redirected before
        // start_up, and the mode is set by hand because fresh_run, unlike SetUp's fresh_screen, is
        // followed here by the start itself.
        testing::fresh_run();
        headless::state().input_console = false;
        headless::state().input_bytes = input;
        headless::state().keep_drawing_calls = true;
        start_up();
        set_screen_mode(graphics_mode, testing::test_site);
        ShowState show;
        // Empty input ends the run as well: reaching the end of redirected input counts like a
        // key.
        EXPECT_EQ(exit_code_of([&] { bouncer_phase(show); }), 0) << input;
        EXPECT_EQ(calls().size(), 1U) << input;
        EXPECT_LE(headless::state().input_position, 1U) << "one byte per poll";
        EXPECT_EQ(headless::state().output, "");
    }
}

TEST_F(ShowTest, WipeHappensOnlyForChoiceTwo) {
    for (const std::uint32_t choice : {1U, 3U}) {
        headless::state().drawing_calls.clear();
        use_state_for_picks({3}, {choice});
        ShowState show;
        wipe_phase(show);
        EXPECT_TRUE(calls().empty()) << choice;
    }
    headless::state().drawing_calls.clear();
    use_state_for_picks({3}, {2});
    // The state is copied before wipe_phase advances it, so that the test can repeat the draws.
    std::uint32_t state = chance_state().random_state;
    ShowState show;
    wipe_phase(show);
    // The first step is spent on the choice out of three, the second gives the aspect.
    state = next_state(next_state(state));
    const auto aspect = static_cast<float>(state / 16777216.0 * 5.0 + 0.5);
    EXPECT_EQ(show.wipe_aspect, aspect);
    ASSERT_EQ(calls().size(), 1000U);
    for (std::size_t i = 0; i < calls().size(); ++i) {
        const DrawingCall& call = calls()[i];
        ASSERT_TRUE(call.integer_centre);
        ASSERT_EQ(call.int_centre_x, 320);
        ASSERT_EQ(call.int_centre_y, 240);
        // The radius grows by one a call, from 1 to 1000, all in black around the same centre.
        ASSERT_EQ(call.radius, static_cast<float>(i + 1));
        ASSERT_EQ(call.colour, 0);
        ASSERT_TRUE(call.has_aspect);
        ASSERT_EQ(call.aspect, aspect);
    }
}

TEST_F(ShowTest, WipeAspectStaysWithinItsRange) {
    // The largest value next_random can give still stays below 5.5.
    for (const std::uint32_t advanced : {0U, 1U, 0x800000U, 0xFFFFFEU, 0xFFFFFFU}) {
        // Rounding to float is the risk here: 0xFFFFFF gives 5.5 less about 0.0000003, and floats
        // of this size lie about 0.0000005 apart. The nearest one is still the one below 5.5.
        const auto aspect = static_cast<float>(advanced / 16777216.0 * 5.0 + 0.5);
        EXPECT_GE(aspect, 0.5F);
        EXPECT_LT(aspect, 5.5F);
    }
}

TEST_F(ShowTest, PassesFollowEachOtherWithoutClearingAndWithAFreshReseed) {
    testing::fresh_run();
    auto& headless_state = headless::state();
    headless_state.clock_script = {{12, 0, 0, 0}, {12, 0, 20, 0}};
    // A pass reads the clock once, to seed itself, so stopping at the second reading halts the run
    // just after the first pass. Stopping at the third, further down, halts it after two.
    headless_state.stop_at_clock_read = 2;
    start_up();
    try {
        run_show();
    } catch (const headless::RunEnded& ended) {
        ASSERT_TRUE(ended.stopped_by_script);
    }
    const auto after_first_pass = screen_state().pixels;
    // The reseed keeps the low byte of the state, so the state left by the first pass is needed to
    // foretell the second seed.
    const std::uint32_t state_after_first_pass = chance_state().random_state;

    testing::fresh_run();
    headless::state().clock_script = {{12, 0, 0, 0}, {12, 0, 20, 0}};
    headless::state().stop_at_clock_read = 3;
    headless::state().keep_drawing_calls = true;
    start_up();
    try {
        run_show();
    } catch (const headless::RunEnded& ended) {
        ASSERT_TRUE(ended.stopped_by_script);
    }
    // The second pass was seeded from its own reading, keeping the low byte.
    const std::uint32_t second_seed =
        (static_cast<std::uint32_t>(seed_word(clock_reading(4320000 + 2000))) << 8U) | (state_after_first_pass & 0xFFU);
    // A pass is 760 bloom and 700 bouncer calls, then 1000 more if it wiped.
    ASSERT_GE(calls().size(), 2U * 1460U);
    // Only wipe calls have an integer centre, so call 1460, the first after bloom and bouncer,
    // tells whether the first pass wiped or the second has begun.
    const std::size_t first_pass_calls = calls()[1460].integer_centre ? 2460 : 1460;
    ASSERT_TRUE(calls().size() == first_pass_calls + 1460 || calls().size() == first_pass_calls + 2460);
    // The second reading, 12:00:20, is 4320000 + 2000 hundredths of a second. The first ring's
    // centre depends on the seed at once, so it is enough to show which seed was used.
    std::uint32_t state = second_seed;
    const TurnValues second = turn_values(state);
    EXPECT_EQ(calls()[first_pass_calls].centre_x, second.ring_x);
    EXPECT_EQ(calls()[first_pass_calls].centre_y, second.ring_y);

    // Drawing the second pass's calls over the first pass's picture gives the
    // final picture: nothing was cleared in between.
    auto replay = after_first_pass;
    // The replay starts from the picture of the first run, which is the same as this run's first
    // pass because both follow the same clock script.
    for (std::size_t i = first_pass_calls; i < calls().size(); ++i) {
        const OutlinePlan plan = plan_outline(calls()[i], screen_state());
        ASSERT_EQ(plan.error_number, 0);
        write_outline(replay.data(), plan.outline);
    }
    EXPECT_TRUE(replay == screen_state().pixels);
}

// A display lost while the show runs fails the run at the place, fixed in
// show/call_sites.h, of the show's call then running: the happening the
// platform hands out after `before` others.
TEST_F(ShowTest, AFailureNamesThePlaceOfTheCallThatFailed) {
    struct Case {
        void (*phase)(ShowState&);
        std::size_t before;
        const char* address;
    };
    // A ring growth and its erase are 130 calls of one draw and three pause
    // turns each; the flowers come next, four calls a radius.
    const Case cases[] = {
        {bloom_phase, 0, "002B:0015"},    {bloom_phase, 3, "002B:0015"},    {bloom_phase, 1040, "0036:0015"},
        {bloom_phase, 1041, "0037:0015"}, {bloom_phase, 1042, "0038:0015"}, {bloom_phase, 1043, "003A:0015"},
        {bouncer_phase, 0, "0027:0015"},  {bouncer_phase, 1, "0041:0015"},  {wipe_phase, 0, "0018:0015"},
    };
    for (const Case& c : cases) {
        testing::fresh_screen();
        use_state_for_picks({3}, {2});  // the wipe happens
        // The lost display comes after `before` uneventful happenings, so the index counts from 0.
        // Rings and erase use up 2 * 130 * 4 = 1040, which makes 1040 the first flower call; index
        // 3 is still within the first ring's pauses. The list is filled after fresh_screen, so
        // that the phase starts at its beginning.
        headless::state().happenings.assign(c.before, platform::Happening::nothing);
        headless::state().happenings.push_back(platform::Happening::display_lost);
        ShowState show;
        EXPECT_EQ(exit_code_of([&] { c.phase(show); }), 255) << c.address;
        EXPECT_EQ(headless::state().output,
                  std::string("\r\nIllegal function call in module KORVEL   at address ") + c.address + "\r\n")
            << c.before;
    }
}

}  // namespace
}  // namespace korvel
