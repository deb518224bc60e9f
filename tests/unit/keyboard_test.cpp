/*
 * Checks how a reported key, a character and a scan code, becomes a key string of up to two bytes,
 * and how polling and ending the run treat waiting keys. poll_key takes one key at a time from the
 * shared headless queue and gives the empty string when none waits. It also answers happenings, so
 * a closed window ends the run from inside a poll, seen here as a thrown RunEnded.
 */
#include "services/keyboard.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "tests/support/fresh_run.h"

namespace korvel {
namespace {

// The unused second byte is 0, but comparisons must not depend on it.
KeyString bytes(std::uint8_t first) { return KeyString{1, {first, 0}}; }
KeyString bytes(std::uint8_t first, std::uint8_t second) { return KeyString{2, {first, second}}; }

TEST(KeyStrings, FromCharacterAndScanCodes) {
    struct Case {
        const char* key = "";
        platform::Key reported{};
        KeyString expected;
    };
    // The scan code tells the two uses of 224 apart: with 72 it is a prefix and gives the bytes 0
    // and 72, with 0 it is the character itself.
    const Case cases[] = {
        {"a", {97, 0x1E}, bytes(97)},
        {"Enter", {13, 0x1C}, bytes(13)},
        {"Esc", {27, 0x01}, bytes(27)},
        {"Backspace", {8, 0x0E}, bytes(8)},
        {"Ctrl-C", {3, 0x2E}, bytes(3)},
        {"Alt + 255 on the number pad", {255, 0}, bytes(255)},
        {"cursor up", {0, 72}, bytes(0, 72)},
        {"cursor up of the separate block", {224, 72}, bytes(0, 72)},
        {"cursor up with the other prefix", {240, 72}, bytes(0, 72)},
        {"character 224 typed as such", {224, 0}, bytes(224)},
        {"F1", {0, 59}, bytes(0, 59)},
        {"F12", {0, 134}, bytes(0, 134)},
        {"Alt + x", {0, 0x2D}, bytes(0, 0x2D)},
        {"Ctrl-Break", {0, 0}, bytes(0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_string_for(c.reported), c.expected) << c.key;
    }
}

TEST(KeyStrings, CompareByUnsignedBytesThenLength) {
    EXPECT_EQ(empty_key_string, KeyString{});
    EXPECT_NE(bytes(0), empty_key_string);
    EXPECT_NE(bytes(0), bytes(0, 0));
    EXPECT_LT(empty_key_string, bytes(0));
    EXPECT_LT(bytes(0), bytes(0, 0));
    // The first differing byte decides before the length does, so 0, 200 sorts below the single
    // byte 1.
    EXPECT_LT(bytes(0, 200), bytes(1));
    EXPECT_LT(bytes(127), bytes(128));
    EXPECT_GT(bytes(255), bytes(0, 255));
    // Bytes past the length take no part.
    EXPECT_EQ((KeyString{1, {7, 1}}), (KeyString{1, {7, 2}}));
}

class PollTest : public ::testing::Test {
protected:
    void SetUp() override { testing::fresh_screen(); }
};

TEST_F(PollTest, NoKeyGivesTheEmptyStringAndTakesNothing) {
    EXPECT_EQ(poll_key(testing::test_site), empty_key_string);
    headless::state().keys.push_back({'q', 0x10});
    headless::state().keys.push_back({0, 0x48});
    EXPECT_EQ(poll_key(testing::test_site), bytes('q'));
    EXPECT_EQ(poll_key(testing::test_site), bytes(0, 0x48));
    EXPECT_EQ(poll_key(testing::test_site), empty_key_string);
}

TEST_F(PollTest, ClosingTheWindowEndsTheRunNormally) {
    headless::state().happenings.push_back(platform::Happening::window_closed);
    try {
        poll_key(testing::test_site);
        FAIL();
    } catch (const headless::RunEnded& ended) {
        EXPECT_EQ(ended.exit_code, 0);
    }
    EXPECT_EQ(headless::state().output, "");
}

TEST_F(PollTest, EndRunLeavesWaitingKeysAndSaysNothing) {
    headless::state().keys.push_back({'z', 0x2C});
    try {
        end_run(testing::test_site);
        FAIL();
    } catch (const headless::RunEnded& ended) {
        EXPECT_EQ(ended.exit_code, 0);
        EXPECT_EQ(ended.signal_number, 0);
    }
    // Ending the run must not drain the queue.
    EXPECT_EQ(headless::state().keys.size(), 1U);
    EXPECT_EQ(headless::state().output, "");
    EXPECT_FALSE(headless::state().picture_open);
}

}  // namespace
}  // namespace korvel
