// The page's keys give the window's PC codes, and the page's pixels are the
// palette's exact colours and the report's cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/report/report_font.h"
#include "platform/web/page_keys.h"
#include "platform/web/picture_pixels.h"

namespace korvel::platform {
namespace {

// One key event and what it must give; `expected` is compared just when `gives` is true, so the
// refused cases leave it empty.
struct KeyCase {
    std::string_view code;
    std::uint32_t modifiers;
    bool gives;
    Key expected;
};

TEST(PageKeys, CodesGiveThePcKeysOfTheirPlace) {
    // Each pair is the character code, then the scan code. Keys without a character have 0 or 224
    // first: F1 is {0, 59}, ArrowUp {224, 72}. Caps Lock and Shift together cancel out to 'a', and
    // Numpad7 is a digit or a scan code depending on Num Lock. Ctrl+Pause is a key whose codes are
    // both 0, so the returned bool alone tells it from no key. F13, F0 and "Keyboard" start like
    // known codes and must still be refused.
    const std::array cases{
        KeyCase{"KeyA", 0, true, {'a', 0}},
        KeyCase{"KeyA", page_shift, true, {'A', 0}},
        KeyCase{"KeyA", page_caps_lock, true, {'A', 0}},
        KeyCase{"KeyA", page_caps_lock | page_shift, true, {'a', 0}},
        KeyCase{"KeyC", page_control, true, {3, 0}},  // Ctrl+C is a key, not a signal
        KeyCase{"KeyZ", page_alt, true, {0, 44}},
        KeyCase{"Digit2", page_shift, true, {'@', 0}},
        KeyCase{"Digit2", page_control, true, {0, 3}},
        KeyCase{"Backquote", page_shift, true, {'~', 0}},
        KeyCase{"Quote", 0, true, {'\'', 0}},
        KeyCase{"Enter", 0, true, {13, 0}},
        KeyCase{"Escape", 0, true, {27, 0}},
        KeyCase{"Space", 0, true, {' ', 0}},
        KeyCase{"F1", 0, true, {0, 59}},
        KeyCase{"F12", page_alt, true, {0, 140}},
        KeyCase{"ArrowUp", 0, true, {224, 72}},
        KeyCase{"Delete", page_control, true, {224, 147}},
        KeyCase{"Numpad7", page_num_lock, true, {'7', 0}},
        KeyCase{"Numpad7", 0, true, {0, 71}},
        KeyCase{"NumpadAdd", 0, true, {'+', 0}},
        KeyCase{"Pause", page_control, true, {0, 0}},
        KeyCase{"ShiftLeft", page_shift, false, {}},
        KeyCase{"ControlLeft", page_control, false, {}},
        KeyCase{"F13", 0, false, {}},
        KeyCase{"F0", 0, false, {}},
        KeyCase{"Keyboard", 0, false, {}},
        KeyCase{"", 0, false, {}},
    };
    for (const KeyCase& item : cases) {
        Key key{};
        const bool gives = page_key_for(item.code, item.modifiers, key);
        EXPECT_EQ(gives, item.gives) << item.code << " " << item.modifiers;
        // After a wrong refusal or acceptance the codes mean nothing, so the check above reports
        // it alone.
        if (gives && item.gives) {
            EXPECT_EQ(key.char_code, item.expected.char_code) << item.code << " " << item.modifiers;
            EXPECT_EQ(key.scan_code, item.expected.scan_code) << item.code << " " << item.modifiers;
        }
    }
}

// Both Enter keys count, but with Alt as the modifier: adding Control, or leaving Alt out, makes
// the answer false.
TEST(PageKeys, AltEnterIsThePagesFullScreenKey) {
    EXPECT_TRUE(is_page_full_screen_toggle("Enter", page_alt));
    EXPECT_TRUE(is_page_full_screen_toggle("NumpadEnter", page_alt));
    EXPECT_FALSE(is_page_full_screen_toggle("Enter", 0));
    EXPECT_FALSE(is_page_full_screen_toggle("Enter", page_alt | page_control));
    EXPECT_FALSE(is_page_full_screen_toggle("KeyF", page_alt));
}

// Being the browser's is a separate question from having a PC code: Escape is the browser's here,
// though the table above gives it code 27.
TEST(PageKeys, TheBrowsersOwnKeysAreLeftToIt) {
    struct Case {
        std::string_view code;
        std::uint32_t modifiers;
        bool browsers;
    };
    // The same code appears with different modifiers to pin down where the line runs. Control+R is
    // the browser's, but plain R, Alt+R and Control+Alt+R are not; F4 is the browser's with Alt or
    // Control and the show's alone. Digit1 with Control is the browser's, while Digit0 with
    // Control is not.
    const std::array cases{
        Case{"F5", 0, true},
        Case{"F5", page_control, true},
        Case{"F5", page_shift, true},
        Case{"KeyR", page_control, true},
        Case{"KeyR", page_control | page_shift, true},
        Case{"KeyL", page_control, true},
        Case{"KeyD", page_alt, true},
        Case{"F6", 0, true},
        Case{"F11", 0, true},
        Case{"Tab", 0, true},
        Case{"Tab", page_shift, true},
        Case{"Tab", page_control, true},
        Case{"Escape", 0, true},
        Case{"KeyT", page_control, true},
        Case{"KeyT", page_control | page_shift, true},
        Case{"KeyN", page_control, true},
        Case{"KeyW", page_control, true},
        Case{"KeyQ", page_control | page_shift, true},
        Case{"PageDown", page_control, true},
        Case{"Digit1", page_control, true},
        Case{"Digit9", page_alt, true},
        Case{"F4", page_alt, true},
        Case{"F4", page_control, true},
        Case{"KeyA", page_meta, true},
        Case{"KeyR", 0, false},
        Case{"KeyR", page_shift, false},
        Case{"KeyR", page_alt, false},
        Case{"KeyR", page_control | page_alt, false},  // AltGr on some layouts
        Case{"KeyL", page_alt_graph | page_control, false},
        Case{"KeyD", page_control, false},
        Case{"KeyC", page_control, false},
        Case{"Digit0", page_control, false},
        Case{"Digit1", 0, false},
        Case{"PageDown", 0, false},
        Case{"F4", 0, false},
        Case{"F1", 0, false},
        Case{"F12", 0, false},
        Case{"Enter", page_alt, false},
        Case{"Space", 0, false},
        Case{"ArrowLeft", page_alt, false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(is_browser_key(item.code, item.modifiers), item.browsers) << item.code << " " << item.modifiers;
    }
}

TEST(PagePixels, ConvertsOnlyTheRectThroughThePalette) {
    std::array<Rgb6, 16> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Red differs for each entry, so a wrong palette index shows; green 21 and blue 63 are
        // fixed six-bit levels with exact eight-bit values, 85 and 255.
        palette[i] = Rgb6{static_cast<std::uint8_t>(i * 4), 21, 63};
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture_width) * picture_height, 15);
    // Static, as the picture is large for a stack; it outlives the test body, so it is filled
    // before use.
    static RgbaPicture rgba{};
    // A marker that none of the expected converted values equals, so an untouched byte can be told
    // from a written one.
    rgba.fill(7);
    // Covers x 10 to 12 and y 20 to 21; the checks below take its first and last pixels, then
    // neighbours just outside.
    convert_rect(rgba, pixels.data(), palette.data(), ChangeRect{10, 20, 3, 2});
    const auto at = [](int x, int y) {
        return (static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)) * 4;
    };
    // Every pixel is colour 15, whose red is 15 * 4 = 60.
    EXPECT_EQ(rgba[at(10, 20)], level_8bit(60));
    EXPECT_EQ(rgba[at(12, 21) + 1], 85);
    EXPECT_EQ(rgba[at(12, 21) + 2], 255);
    EXPECT_EQ(rgba[at(12, 21) + 3], 255);
    EXPECT_EQ(rgba[at(13, 21)], 7);  // right of the rect
    EXPECT_EQ(rgba[at(10, 22)], 7);  // below it
    EXPECT_EQ(rgba[at(9, 20)], 7);   // left of it
}

TEST(PagePixels, TextGoesIntoEightBySixteenCells) {
    static RgbaPicture rgba{};
    rgba.fill(7);
    // Row and column count from 1, so the text starts at x = 78 * 8 = 624 and y = 16. Columns 79
    // and 80 hold "AB"; the other four characters are cut.
    const ChangeRect rect = draw_text_cells(rgba, 2, 79, "AB-cut");
    EXPECT_EQ(rect.x, 78 * 8);
    EXPECT_EQ(rect.y, 16);
    EXPECT_EQ(rect.width, 16);  // two columns are left on the row
    EXPECT_EQ(rect.height, 16);
    // 'B' is the last character that fits, so its cell proves both the step from one cell to the
    // next and the cut at the edge.
    const Glyph& glyph = glyph_for('B');
    for (int y = 0; y < glyph_height; ++y) {
        for (int x = 0; x < glyph_width; ++x) {
            // The high bit is the leftmost pixel, hence the shift by 7 at x = 0.
            const bool set = ((glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1U) != 0;
            const auto at =
                (static_cast<std::size_t>(16 + y) * picture_width + static_cast<std::size_t>(79 * 8 + x)) * 4;
            // Paper is written as 0 too, so a pixel without ink must have lost the 7 it was filled
            // with.
            EXPECT_EQ(rgba[at], set ? 0xAA : 0) << x << "," << y;
        }
    }
    // Pixel row 15, straight above the left edge of the 'A'.
    const std::size_t above = (std::size_t{15} * std::size_t{picture_width} + std::size_t{624}) * 4;
    EXPECT_EQ(rgba[above], 7);                              // the row above the cells is untouched
    EXPECT_EQ(draw_text_cells(rgba, 31, 1, "x").width, 0);  // below the 30 rows
    EXPECT_EQ(draw_text_cells(rgba, 1, 81, "x").width, 0);  // right of the 80 columns
}

}  // namespace
}  // namespace korvel::platform
