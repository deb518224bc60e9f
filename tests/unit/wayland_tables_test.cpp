// The Wayland window's pure parts: the buffer's physical size and scale for
// an output scale, and the compositor's keys as the window's PC keys.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string_view>

#include "platform/keys/window_keys.h"
#include "platform/linux/display_choice.h"
#include "platform/linux/wayland/surface_scale.h"
#include "platform/linux/wayland/wayland_keys.h"

namespace korvel::platform {
namespace {

// An output scale with a logical window size, and the buffer that must result from them.
struct ScaleCase {
    std::string_view name;
    int logical_width;
    int logical_height;
    // The scale in 120ths, which keeps fractions whole: 120 is 1, 150 is 1.25 and 210 is 1.75.
    int scale_120;
    bool has_viewporter;
    SurfaceScale expected;
};

TEST(SurfaceScale, BuffersHaveTheOutputsPhysicalPixels) {
    // Whole scales go into buffer_scale and need no viewport even when one is available. A
    // fractional scale with a viewporter keeps buffer_scale at 1 and sizes the buffer in physical
    // pixels: 641 x 1.75 is 1121.75, so 1122. Without a viewporter 1.25 goes up to 2, and 1536
    // becomes 3072.
    const ScaleCase cases[] = {
        {"1", 1920, 1080, 120, true, {1, false, 1920, 1080}},
        {"2", 960, 540, 240, true, {2, false, 1920, 1080}},
        {"3", 640, 480, 360, true, {3, false, 1920, 1440}},
        {"1.25 through a viewport", 1536, 864, 150, true, {1, true, 1920, 1080}},
        {"1.5 through a viewport", 1280, 720, 180, true, {1, true, 1920, 1080}},
        {"1.75 rounds to the pixel", 641, 481, 210, true, {1, true, 1122, 842}},
        {"1.25 without a viewporter: the next whole scale", 1536, 864, 150, false, {2, false, 3072, 1728}},
        {"below 1 counts as 1", 800, 600, 60, true, {1, false, 800, 600}},
    };
    for (const ScaleCase& c : cases) {
        const SurfaceScale got = scale_surface(c.logical_width, c.logical_height, c.scale_120, c.has_viewporter);
        EXPECT_EQ(got.buffer_scale, c.expected.buffer_scale) << c.name;
        EXPECT_EQ(got.viewport, c.expected.viewport) << c.name;
        EXPECT_EQ(got.width, c.expected.width) << c.name;
        EXPECT_EQ(got.height, c.expected.height) << c.name;
    }
}

TEST(SurfaceScale, OutputScaleFromItsPixelsOverItsLogicalSize) {
    // The ratio of physical to logical width wins over the whole scale in the first argument: 1920
    // x 120 / 1536 is 150.
    EXPECT_EQ(output_scale_120(2, 1920, 1536), 150);  // told 2, really 1.25
    EXPECT_EQ(output_scale_120(2, 1920, 1280), 180);
    EXPECT_EQ(output_scale_120(2, 1920, 960), 240);
    EXPECT_EQ(output_scale_120(2, 1920, 0), 240);  // no logical size told: the whole scale
    // With neither a scale nor sizes to go by, the result is 120, which is scale 1.
    EXPECT_EQ(output_scale_120(0, 0, 0), 120);
}

TEST(SurfaceScale, SmallestWindowStillHoldsThePictureAtOne) {
    for (const int scale_120 : {120, 150, 180, 210, 240, 360}) {
        // At 150 the width is 512, since 512 x 1.25 is exactly 640. At 210 the quotient is 365.7,
        // so it must go up to 366: 365 would give only 639 pixels.
        const int width = smallest_logical(640, scale_120);
        const int height = smallest_logical(480, scale_120);
        const SurfaceScale buffer = scale_surface(width, height, scale_120, true);
        EXPECT_GE(buffer.width, 640) << scale_120;
        EXPECT_GE(buffer.height, 480) << scale_120;
        // One step less on both sides must make the picture no longer fit, which shows that the
        // size is the smallest and not just large enough. Rounding can still save one side, so it
        // is enough that either falls short.
        const SurfaceScale smaller = scale_surface(width - 1, height - 1, scale_120, true);
        EXPECT_TRUE(smaller.width < 640 || smaller.height < 480) << scale_120;
    }
}

// A key as the compositor reports it, by its evdev code and the modifiers in force, with the PC
// key it must become.
struct KeyCase {
    std::string_view name;
    std::uint32_t evdev;
    ActiveModifiers active;
    Key expected;
};

TEST(WaylandKeys, CompositorKeysGiveThePcKeysOfTheWindow) {
    // The flags are set by position: shift, control, alt, caps, num. Since all are bool,
    // reordering the fields would still compile and quietly change what these constants mean.
    constexpr ActiveModifiers none{};
    constexpr ActiveModifiers shift{true, false, false, false, false};
    constexpr ActiveModifiers control{false, true, false, false, false};
    constexpr ActiveModifiers alt{false, false, true, false, false};
    constexpr ActiveModifiers caps{false, false, false, true, false};
    constexpr ActiveModifiers num{false, false, false, false, true};
    // Up and Delete from the separate block carry 224 in front of their scan code, while the
    // number pad's Home has 0 there. Letters and signs follow the US layout, so Shift+2 is @.
    const KeyCase cases[] = {
        {"a", KEY_A, none, {'a', 0}},
        {"Shift+a", KEY_A, shift, {'A', 0}},
        {"CapsLock a", KEY_A, caps, {'A', 0}},
        {"Ctrl+c", KEY_C, control, {3, 0}},
        {"Alt+x", KEY_X, alt, {0, 45}},
        {"Enter", KEY_ENTER, none, {13, 0}},
        {"Esc", KEY_ESC, none, {27, 0}},
        {"Shift+2", KEY_2, shift, {'@', 0}},
        {"F1", KEY_F1, none, {0, 59}},
        {"F12", KEY_F12, none, {0, 134}},
        {"Up", KEY_UP, none, {224, 72}},
        {"Delete", KEY_DELETE, none, {224, 83}},
        {"keypad 7 with NumLock", KEY_KP7, num, {'7', 0}},
        {"keypad 7 without: Home", KEY_KP7, none, {0, 71}},
        {"keypad Enter", KEY_KPENTER, none, {13, 0}},
        {"102nd key", KEY_102ND, none, {'\\', 0}},
    };
    for (const KeyCase& c : cases) {
        Key key{};
        // Evdev code and modifiers are first turned into their SDL equivalents and then go through
        // window_key_for, so a wrong result may come from any of the three functions. ASSERT stops
        // here because key holds no answer when the call returns false.
        ASSERT_TRUE(window_key_for(scancode_of_evdev(c.evdev), sdl_modifiers(c.active), key)) << c.name;
        EXPECT_EQ(key.char_code, c.expected.char_code) << c.name;
        EXPECT_EQ(key.scan_code, c.expected.scan_code) << c.name;
    }
}

TEST(WaylandKeys, ModifiersAloneAndUnknownKeysGiveNothing) {
    for (const int evdev :
         {KEY_LEFTSHIFT, KEY_RIGHTCTRL, KEY_LEFTALT, KEY_CAPSLOCK, KEY_NUMLOCK, KEY_LEFTMETA, KEY_MUTE, KEY_RESERVED}) {
        Key key{};
        EXPECT_FALSE(window_key_for(scancode_of_evdev(static_cast<std::uint32_t>(evdev)), KMOD_NONE, key)) << evdev;
    }
    // Alt+Enter must still be recognised after the translation from evdev, and holding Ctrl as
    // well must rule it out.
    EXPECT_TRUE(is_full_screen_toggle(scancode_of_evdev(KEY_ENTER), sdl_modifiers({false, false, true, false, false})));
    EXPECT_FALSE(is_full_screen_toggle(scancode_of_evdev(KEY_ENTER), sdl_modifiers({false, true, true, false, false})));
}

TEST(WaylandKeys, AVirtualKeyboardsSymbolsGiveTheKeysOfAUsKeyboard) {
    // A keysym names a symbol, not a place, so both cases of a letter lead to its one scancode and
    // Shift has to come from the modifiers. A symbol that has no key of its own on a US keyboard,
    // such as e acute, gives UNKNOWN.
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_a), SDL_SCANCODE_A);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_Z), SDL_SCANCODE_Z);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_0), SDL_SCANCODE_0);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_9), SDL_SCANCODE_9);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_Return), SDL_SCANCODE_RETURN);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_Prior), SDL_SCANCODE_PAGEUP);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_KP_7), SDL_SCANCODE_KP_7);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_Alt_L), SDL_SCANCODE_LALT);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_eacute), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(scancode_of_keysym(XKB_KEY_NoSymbol), SDL_SCANCODE_UNKNOWN);
    // The keys that tell a keymap at a keyboard's places are where the
    // evdev table has them too.
    for (const FixedKey& key : fixed_keys) {
        EXPECT_EQ(scancode_of_evdev(key.evdev), scancode_of_keysym(key.keysym)) << key.evdev;
    }
}

TEST(DisplayChoice, OwnWaylandWindowUnlessAnotherDriverIsChosen) {
    // Two conditions meet here: a display must be named in the first argument, and the second must
    // not ask for another driver. Null means no wish in the second but no Wayland in the first.
    EXPECT_TRUE(wants_native_wayland("wayland-0", nullptr));
    EXPECT_TRUE(wants_native_wayland("wayland-0", ""));
    EXPECT_TRUE(wants_native_wayland("wayland-0", "wayland"));
    EXPECT_FALSE(wants_native_wayland("wayland-0", "x11"));
    EXPECT_FALSE(wants_native_wayland(nullptr, nullptr));
    EXPECT_FALSE(wants_native_wayland("", nullptr));
}

}  // namespace
}  // namespace korvel::platform
