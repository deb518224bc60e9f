// The window's key table: SDL scancodes and modifiers to PC keys, and the
// key strings the keyboard service makes of them.
#include "platform/keys/window_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "services/keyboard.h"

namespace korvel::platform {
namespace {

// One key press in SDL's terms and the key string that must reach a program, so a row covers both
// window_key_for and key_string_for.
struct Case {
    std::string_view name;
    SDL_Scancode scancode;
    // KMOD bits, both for keys held down and for the lock states KMOD_CAPS and KMOD_NUM.
    std::uint16_t modifiers;
    std::optional<KeyString> expected;  // nullopt: no key at all
};

// A plain character: length 1, with the unused second byte 0 as the comparison of whole strings
// expects.
KeyString one(std::uint8_t code) { return KeyString{1, {code, 0}}; }
// An extended key: a 0 byte and then the scan code. The length keeps it apart from a character
// even for Ctrl+Break, where both bytes are 0.
KeyString two(std::uint8_t scan) { return KeyString{2, {0, scan}}; }

TEST(WindowKeys, KeysGiveTheirPcKeyStrings) {
    // Shift undoes a lock: with CapsLock it gives a small a, and with NumLock it turns the pad's 8
    // back into the up arrow. Ctrl with a letter gives its place in the alphabet, so C is 3 and Z
    // is 26, but Ctrl+1 has no code and must give no key. F1 to F10 run from 59 to 68, while F11
    // and F12 lie apart at 133 and 134.
    const Case cases[] = {
        {"a", SDL_SCANCODE_A, KMOD_NONE, one('a')},
        {"Shift+a", SDL_SCANCODE_A, KMOD_LSHIFT, one('A')},
        {"CapsLock a", SDL_SCANCODE_A, KMOD_CAPS, one('A')},
        {"CapsLock Shift+a", SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, one('a')},
        {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, one(13)},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NUM, one(13)},
        {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, one(27)},
        {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, one(8)},
        {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, one(9)},
        {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, two(15)},
        {"space", SDL_SCANCODE_SPACE, KMOD_NONE, one(' ')},
        {"1", SDL_SCANCODE_1, KMOD_NONE, one('1')},
        {"Shift+1", SDL_SCANCODE_1, KMOD_LSHIFT, one('!')},
        {"Shift+'", SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, one('"')},
        {"/", SDL_SCANCODE_SLASH, KMOD_NONE, one('/')},
        {"Ctrl+C", SDL_SCANCODE_C, KMOD_LCTRL, one(3)},
        {"Ctrl+A", SDL_SCANCODE_A, KMOD_RCTRL, one(1)},
        {"Ctrl+Z", SDL_SCANCODE_Z, KMOD_LCTRL, one(26)},
        {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, one(27)},
        {"Ctrl+2", SDL_SCANCODE_2, KMOD_LCTRL, two(3)},
        {"Ctrl+1 has no code", SDL_SCANCODE_1, KMOD_LCTRL, std::nullopt},
        {"Alt+x", SDL_SCANCODE_X, KMOD_LALT, two(45)},
        {"Alt+q", SDL_SCANCODE_Q, KMOD_LALT, two(16)},
        {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, two(120)},
        {"Alt+=", SDL_SCANCODE_EQUALS, KMOD_LALT, two(131)},
        {"F1", SDL_SCANCODE_F1, KMOD_NONE, two(59)},
        {"F10", SDL_SCANCODE_F10, KMOD_NONE, two(68)},
        {"F11", SDL_SCANCODE_F11, KMOD_NONE, two(133)},
        {"F12", SDL_SCANCODE_F12, KMOD_NONE, two(134)},
        {"Shift+F1", SDL_SCANCODE_F1, KMOD_LSHIFT, two(84)},
        {"Ctrl+F1", SDL_SCANCODE_F1, KMOD_LCTRL, two(94)},
        {"Alt+F1", SDL_SCANCODE_F1, KMOD_LALT, two(104)},
        {"Alt+F12", SDL_SCANCODE_F12, KMOD_LALT, two(140)},
        {"up, separate block", SDL_SCANCODE_UP, KMOD_NONE, two(72)},
        {"up, number pad", SDL_SCANCODE_KP_8, KMOD_NONE, two(72)},
        {"8, number pad with NumLock", SDL_SCANCODE_KP_8, KMOD_NUM, one('8')},
        {"Shift+8, number pad with NumLock", SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, two(72)},
        {"keypad 5 without NumLock", SDL_SCANCODE_KP_5, KMOD_NONE, two(76)},
        {"delete, number pad", SDL_SCANCODE_KP_PERIOD, KMOD_NONE, two(83)},
        {"delete, separate block", SDL_SCANCODE_DELETE, KMOD_NONE, two(83)},
        {"page down", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, two(81)},
        {"Ctrl+left", SDL_SCANCODE_LEFT, KMOD_LCTRL, two(115)},
        {"Alt+up", SDL_SCANCODE_UP, KMOD_LALT, two(152)},
        {"Ctrl+Break", SDL_SCANCODE_PAUSE, KMOD_LCTRL, two(0)},
        {"Pause alone", SDL_SCANCODE_PAUSE, KMOD_NONE, std::nullopt},
        {"Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {"Ctrl alone", SDL_SCANCODE_RCTRL, KMOD_RCTRL, std::nullopt},
        {"Alt alone", SDL_SCANCODE_LALT, KMOD_LALT, std::nullopt},
        {"CapsLock alone", SDL_SCANCODE_CAPSLOCK, KMOD_NONE, std::nullopt},
        {"NumLock alone", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM, std::nullopt},
        {"ScrollLock alone", SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, std::nullopt},
        {"Windows key alone", SDL_SCANCODE_LGUI, KMOD_LGUI, std::nullopt},
    };
    for (const Case& test : cases) {
        // The filler is a value no row expects, so a call that returns true without writing the
        // key is caught. Starting from zeros, Ctrl+Break would pass even if nothing had been
        // written.
        Key key{0xEE, 0xEE};
        const bool given = window_key_for(test.scancode, test.modifiers, key);
        // Has to be an ASSERT: past this point given implies that expected holds a value, which
        // makes reading it below valid.
        ASSERT_EQ(given, test.expected.has_value()) << test.name;
        if (given) {
            const KeyString got = key_string_for(key);
            // The conversions to int make the bytes print as numbers instead of as raw characters.
            EXPECT_EQ(got, *test.expected) << test.name << ": got length " << int{got.length} << " bytes "
                                           << int{got.bytes[0]} << ", " << int{got.bytes[1]};
        }
    }
}

// The raw Key tells the two up arrows apart by char_code, 224 against 0, although the table above
// expects the same string for both. The difference is therefore gone once key_string_for has run.
TEST(WindowKeys, SeparateBlockCarriesThePrefixTheServiceDrops) {
    Key key{};
    ASSERT_TRUE(window_key_for(SDL_SCANCODE_UP, KMOD_NONE, key));
    EXPECT_EQ(key.char_code, 224);
    EXPECT_EQ(key.scan_code, 72);
    ASSERT_TRUE(window_key_for(SDL_SCANCODE_KP_8, KMOD_NONE, key));
    EXPECT_EQ(key.char_code, 0);
    EXPECT_EQ(key.scan_code, 72);
}

TEST(WindowKeys, AltEnterBelongsToTheWindow) {
    EXPECT_TRUE(is_full_screen_toggle(SDL_SCANCODE_RETURN, KMOD_LALT));
    EXPECT_TRUE(is_full_screen_toggle(SDL_SCANCODE_KP_ENTER, KMOD_RALT));
    EXPECT_FALSE(is_full_screen_toggle(SDL_SCANCODE_RETURN, KMOD_NONE));
    // Alt must be held without Ctrl, so testing for the Alt bit alone would not be enough.
    EXPECT_FALSE(is_full_screen_toggle(SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LALT));
    EXPECT_FALSE(is_full_screen_toggle(SDL_SCANCODE_A, KMOD_LALT));
}

TEST(WindowKeys, NumberPadDigitsForAltComposing) {
    EXPECT_EQ(keypad_digit(SDL_SCANCODE_KP_0), 0);
    EXPECT_EQ(keypad_digit(SDL_SCANCODE_KP_7), 7);
    // The answer for anything but a pad digit is -1 because 0 is itself a digit. The 7 in the top
    // row does not count either.
    EXPECT_EQ(keypad_digit(SDL_SCANCODE_KP_PERIOD), -1);
    EXPECT_EQ(keypad_digit(SDL_SCANCODE_7), -1);
    Key key{};
    // Under Alt a pad digit is no key by itself, even with NumLock on. Otherwise each digit would
    // be typed as well as composed.
    EXPECT_FALSE(window_key_for(SDL_SCANCODE_KP_6, KMOD_LALT | KMOD_NUM, key));
}

TEST(WindowKeys, AltWithNumberPadDigitsComposesOneKeyWhenAltIsLetGo) {
    // Holds the number between calls, so the same object has to see every press and release of one
    // composition.
    KeyCompose compose;
    Key key{};
    constexpr std::uint16_t alt = KMOD_LALT | KMOD_NUM;
    // The digits 1, 3, 0 build up 130 without giving a key. The character comes only from the
    // release of Alt, with scan code 0 as for any typed character.
    EXPECT_EQ(window_key_pressed(compose, SDL_SCANCODE_KP_1, alt, key), WindowPress::nothing);
    EXPECT_EQ(window_key_pressed(compose, SDL_SCANCODE_KP_3, alt, key), WindowPress::nothing);
    EXPECT_EQ(window_key_pressed(compose, SDL_SCANCODE_KP_0, alt, key), WindowPress::nothing);
    EXPECT_FALSE(window_key_released(compose, SDL_SCANCODE_KP_0, key));  // the digit's release is nothing
    ASSERT_TRUE(window_key_released(compose, SDL_SCANCODE_LALT, key));
    EXPECT_EQ(key.char_code, 130);
    EXPECT_EQ(key.scan_code, 0);
    EXPECT_FALSE(window_key_released(compose, SDL_SCANCODE_LALT, key));  // composed once
    // The last three digits count, modulo 256; code 0 gives no key.
    for (const SDL_Scancode digit : {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_5}) {
        window_key_pressed(compose, digit, alt, key);
    }
    // The release of either Alt key finishes the composition: the digits were pressed with the
    // left Alt's bit set, yet the right one ends it.
    ASSERT_TRUE(window_key_released(compose, SDL_SCANCODE_RALT, key));
    EXPECT_EQ(key.char_code, 'A');
    // 256 modulo 256 is 0, the code that gives no key.
    for (const SDL_Scancode digit : {SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6}) {
        window_key_pressed(compose, digit, alt, key);
    }
    EXPECT_FALSE(window_key_released(compose, SDL_SCANCODE_LALT, key));
    // The state is cleared even when no key came out, so the next composition does not begin in
    // the middle of this one.
    EXPECT_FALSE(compose.composing);
}

// Sorts presses into the three outcomes of WindowPress. Only for WindowPress::key is the content
// of key looked at.
TEST(WindowKeys, PressesAreKeysOrTheWindowsFullScreen) {
    KeyCompose compose;
    Key key{};
    // Alt+Enter is reported as the window's own command and not as a key, so it must be recognised
    // before the ordinary translation gets to answer.
    EXPECT_EQ(window_key_pressed(compose, SDL_SCANCODE_RETURN, KMOD_LALT, key), WindowPress::full_screen);
    EXPECT_EQ(window_key_pressed(compose, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, key), WindowPress::nothing);
    ASSERT_EQ(window_key_pressed(compose, SDL_SCANCODE_Q, KMOD_NONE, key), WindowPress::key);
    EXPECT_EQ(key.char_code, 'q');
    // With Ctrl held the number pad's keys are keys, not digits to compose.
    EXPECT_EQ(window_key_pressed(compose, SDL_SCANCODE_KP_7, KMOD_LALT | KMOD_LCTRL, key), WindowPress::key);
    // The Alt and Ctrl press must leave no composition open, or letting go of Alt afterwards could
    // add a character nobody typed.
    EXPECT_FALSE(compose.composing);
}

}  // namespace
}  // namespace korvel::platform
