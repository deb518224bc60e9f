// Scan codes of the PC keyboard for the keys without a character code, and
// for Alt with a letter, digit or punctuation key.
#pragma once

#include <cstdint>

namespace korvel::platform::pc {

// The cursor and editing keys, in the order of the tables below.
enum class Movement : std::uint8_t { up, down, left, right, home, end, page_up, page_down, insert, erase, centre };

enum class Modifier : std::uint8_t { none, shift, control, alt };

std::uint8_t movement_scan(Movement movement, Modifier modifier);
// F1 to F12 (number 1 to 12).
std::uint8_t function_scan(int number, Modifier modifier);
// The scan code of Alt with a printable US-layout character (a letter in
// either case, a digit or punctuation); 0 when the PC gives none.
std::uint8_t alt_scan(std::uint8_t character);

inline constexpr std::uint8_t backspace_scan = 14;
inline constexpr std::uint8_t tab_scan = 15;
inline constexpr std::uint8_t enter_scan = 28;
inline constexpr std::uint8_t escape_scan = 1;
inline constexpr std::uint8_t alt_tab_scan = 165;
inline constexpr std::uint8_t ctrl_tab_scan = 148;

}  // namespace korvel::platform::pc
