// Windows keyboard messages through the window's table of PC keys.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/window_keys.h"
#include "platform/windows/saver_arguments.h"
#include "platform/windows/windows_keys.h"

namespace korvel::platform {
namespace {

// Checks two translations by tables of cases: Windows scan codes with held modifiers into PC keys,
// and a screensaver's command line into an action and a window number. A key goes through
// scancode_of_windows_key to an SDL scancode, then with the modifiers from sdl_modifiers_of into
// window_key_pressed, which returns the kind of press and fills in the key. Alt with pad digits
// builds up over several calls on one KeyCompose, so the order of presses and release matters
// there.
struct PressCase {
    const char* name;
    std::uint32_t scan_code;
    bool extended;
    HeldModifiers held;
    WindowPress press;
    Key key;
};

constexpr HeldModifiers none{};
constexpr HeldModifiers shift{.left_shift = true};
constexpr HeldModifiers right_control{.right_control = true};
constexpr HeldModifiers left_alt{.left_alt = true};
constexpr HeldModifiers num_lock{.num_lock = true};
constexpr HeldModifiers caps_and_shift{.right_shift = true, .caps_lock = true};

// The extended flag tells apart keys that share a scan code: 0x48 with it is the separate block's
// Up and gives 224, 72; without it, it is pad 8, which gives 0, 72, or the character '8' under
// NumLock.
TEST(WindowsKeys, ScanCodesGiveThePcKeysOfTheirPlaces) {
    const std::array<PressCase, 14> cases{{
        {"a", 0x1E, false, none, WindowPress::key, {'a', 0}},
        {"Shift+a", 0x1E, false, shift, WindowPress::key, {'A', 0}},
        {"Caps Lock and Shift+a", 0x1E, false, caps_and_shift, WindowPress::key, {'a', 0}},
        {"Esc", 0x01, false, none, WindowPress::key, {27, 0}},
        {"Shift+2", 0x03, false, shift, WindowPress::key, {'@', 0}},
        {"F1", 0x3B, false, none, WindowPress::key, {0, 59}},
        {"F12", 0x58, false, none, WindowPress::key, {0, 134}},
        {"Up of the separate block", 0x48, true, none, WindowPress::key, {224, 72}},
        {"pad 8 without NumLock", 0x48, false, none, WindowPress::key, {0, 72}},
        {"pad 8 with NumLock", 0x48, false, num_lock, WindowPress::key, {'8', 0}},
        {"Ctrl+Break", 0x46, true, right_control, WindowPress::key, {0, 0}},
        {"Alt+Enter", 0x1C, false, left_alt, WindowPress::full_screen, {0, 0}},
        {"NumLock alone", 0x45, true, none, WindowPress::nothing, {0, 0}},
        {"Shift alone", 0x2A, false, shift, WindowPress::nothing, {0, 0}},
    }};
    for (const PressCase& entry : cases) {
        // New for each case, so that nothing composed in one can carry into the next.
        KeyCompose compose{};
        Key key{};
        const WindowPress press = window_key_pressed(compose, scancode_of_windows_key(entry.scan_code, entry.extended),
                                                     sdl_modifiers_of(entry.held), key);
        EXPECT_EQ(press, entry.press) << entry.name;
        // For the other outcomes the table's {0, 0} only fills the field. Ctrl+Break counts as a
        // key, so its two zeros are compared.
        if (press == WindowPress::key) {
            EXPECT_EQ(key.char_code, entry.key.char_code) << entry.name;
            EXPECT_EQ(key.scan_code, entry.key.scan_code) << entry.name;
        }
    }
}

// 0x4D is pad 6 and 0x4C is pad 5. Neither gives a key while Alt is held; the release of Alt
// (0x38) delivers 6 * 10 + 5 = 65 as a character with scan code 0.
TEST(WindowsKeys, AltWithPadDigitsComposesACharacter) {
    KeyCompose compose{};
    Key key{};
    const std::uint16_t alt = sdl_modifiers_of(left_alt);
    EXPECT_EQ(window_key_pressed(compose, scancode_of_windows_key(0x4D, false), alt, key), WindowPress::nothing);
    EXPECT_EQ(window_key_pressed(compose, scancode_of_windows_key(0x4C, false), alt, key), WindowPress::nothing);
    ASSERT_TRUE(window_key_released(compose, scancode_of_windows_key(0x38, false), key));
    EXPECT_EQ(key.char_code, 65);
    EXPECT_EQ(key.scan_code, 0);
}

TEST(WindowsKeys, CodesBeyondTheKeyboardAreNoKey) {
    EXPECT_EQ(scancode_of_windows_key(0x59, false), SDL_SCANCODE_UNKNOWN);
    // 0x1E alone is the A key; with the extended flag the same code must find nothing.
    EXPECT_EQ(scancode_of_windows_key(0x1E, true), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(scancode_of_windows_key(0xFFFF, false), SDL_SCANCODE_UNKNOWN);
}

struct SaverCase {
    std::vector<std::string_view> arguments;
    SaverAction action;
    std::uint64_t window;
};

// The window number may follow a colon or stand as the next argument. /c can go without one but /p
// can't, and for /p a 0 or trailing letters are bad.
TEST(SaverArguments, TheConventionsWindowsStartsAScreensaverWith) {
    const std::array<SaverCase, 19> cases{{
        {{}, SaverAction::settings, 0},
        {{"/c"}, SaverAction::settings, 0},
        {{"/C:1234"}, SaverAction::settings, 1234},
        {{"-c"}, SaverAction::settings, 0},
        {{"/s"}, SaverAction::run, 0},
        {{"/S"}, SaverAction::run, 0},
        {{"-s"}, SaverAction::run, 0},
        {{"/p", "65552"}, SaverAction::preview, 65552},
        {{"/p:65552"}, SaverAction::preview, 65552},
        {{"/P", "7"}, SaverAction::preview, 7},
        {{"/p"}, SaverAction::bad, 0},
        {{"/p", "0"}, SaverAction::bad, 0},
        {{"/p", "12x"}, SaverAction::bad, 0},
        {{"/p", "1", "2"}, SaverAction::bad, 0},
        {{"/s", "more"}, SaverAction::bad, 0},
        {{"/c:"}, SaverAction::bad, 0},
        {{"/x"}, SaverAction::bad, 0},
        {{"/sx"}, SaverAction::bad, 0},
        {{"s"}, SaverAction::bad, 0},
    }};
    for (const SaverCase& entry : cases) {
        const SaverRequest request = parse_saver_arguments(entry.arguments);
        const std::string shown = entry.arguments.empty() ? "(none)" : std::string(entry.arguments[0]);
        EXPECT_EQ(request.action, entry.action) << shown;
        EXPECT_EQ(request.window, entry.window) << shown;
        // A message must be there exactly when the action is bad, and the next check keeps it to
        // one line.
        EXPECT_EQ(request.message.empty(), entry.action != SaverAction::bad) << shown;
        EXPECT_EQ(request.message.find('\n'), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace korvel::platform
