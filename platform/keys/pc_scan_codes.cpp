/*
 * Finds the scan codes a PC keyboard gives for movement keys, function keys and characters typed
 * with Alt. Movement keys index one table per modifier, function keys are computed from the start
 * of a consecutive run, and Alt characters are reduced to their unshifted key and then searched
 * for. No state is kept between calls.
 */
#include "platform/keys/pc_scan_codes.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace korvel::platform::pc {
namespace {

constexpr std::size_t movement_count = 11;

// up, down, left, right, home, end, page up, page down, insert, delete, centre
constexpr std::array<std::uint8_t, movement_count> movement_plain{72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 76};
constexpr std::array<std::uint8_t, movement_count> movement_control{141, 145, 115, 116, 119, 117,
                                                                    132, 118, 146, 147, 143};
// The centre key has the same code, 76, with Alt as without.
constexpr std::array<std::uint8_t, movement_count> movement_alt{152, 160, 155, 157, 151, 159, 153, 161, 162, 163, 76};

// Scan codes of the keys of the main block, by US-layout character.
struct AltEntry {
    char character;
    std::uint8_t scan;
};
constexpr std::array<AltEntry, 47> alt_table{{
    {'q', 16},  {'w', 17},  {'e', 18},  {'r', 19},  {'t', 20},  {'y', 21},  {'u', 22},  {'i', 23},
    {'o', 24},  {'p', 25},  {'a', 30},  {'s', 31},  {'d', 32},  {'f', 33},  {'g', 34},  {'h', 35},
    {'j', 36},  {'k', 37},  {'l', 38},  {'z', 44},  {'x', 45},  {'c', 46},  {'v', 47},  {'b', 48},
    {'n', 49},  {'m', 50},  {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125},
    {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131}, {'[', 26},  {']', 27},
    {';', 39},  {'\'', 40}, {'`', 41},  {'\\', 43}, {',', 51},  {'.', 52},  {'/', 53},
}};

// Shifted punctuation and the unshifted key it sits on.
constexpr std::string_view shifted_keys = "!@#$%^&*()_+{}:\"~|<>?";
// Paired with shifted_keys by position, so both must keep the same length and order.
constexpr std::string_view unshifted_keys = "1234567890-=[];'`\\,./";

}  // namespace

// The enum value is the index, so Movement must list its keys in the order of the tables. Shift
// has no table and gives the plain code.
std::uint8_t movement_scan(Movement movement, Modifier modifier) {
    const auto index = static_cast<std::size_t>(movement);
    switch (modifier) {
    case Modifier::control: return movement_control[index];
    case Modifier::alt: return movement_alt[index];
    case Modifier::none:
    case Modifier::shift: break;
    }
    return movement_plain[index];
}

// Gives 0 for a number outside 1 to 12.
std::uint8_t function_scan(int number, Modifier modifier) {
    if (number < 1 || number > 12) {
        return 0;
    }
    if (number <= 10) {
        // F1 to F10 are consecutive under each modifier: Shift+F3 is 84 + 3 - 1 = 86.
        const int first = modifier == Modifier::shift     ? 84
                          : modifier == Modifier::control ? 94
                          : modifier == Modifier::alt     ? 104
                                                          : 59;
        return static_cast<std::uint8_t>(first + number - 1);
    }
    // F11 and F12 have runs of their own, counted from 11: Control+F12 is 137 + 12 - 11 = 138.
    const int first = modifier == Modifier::shift     ? 135
                      : modifier == Modifier::control ? 137
                      : modifier == Modifier::alt     ? 139
                                                      : 133;
    return static_cast<std::uint8_t>(first + number - 11);
}

// 'A' becomes 'a' and gives 30; '!' becomes '1' and gives 120. A character without an entry, such
// as a space, gives 0.
std::uint8_t alt_scan(std::uint8_t character) {
    if (character >= 'A' && character <= 'Z') {
        character = static_cast<std::uint8_t>(character - 'A' + 'a');
    }
    if (const std::size_t at = shifted_keys.find(static_cast<char>(character)); at != std::string_view::npos) {
        character = static_cast<std::uint8_t>(unshifted_keys[at]);
    }
    for (const AltEntry& entry : alt_table) {
        if (static_cast<std::uint8_t>(entry.character) == character) {
            return entry.scan;
        }
    }
    return 0;
}

}  // namespace korvel::platform::pc
