// The report's 8 x 16 glyphs for the printable ASCII characters, generated at
// build time from a Debian console font.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvel::platform {

inline constexpr char first_report_character = ' ';
inline constexpr std::size_t report_glyph_count = 95;  // ' ' to '~'
inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

// One row a byte, top to bottom; the high bit is the leftmost pixel.
using Glyph = std::array<std::uint8_t, glyph_height>;

extern const std::array<Glyph, report_glyph_count> report_glyphs;

// The glyph for a character; characters outside ' ' to '~' show as '?'.
inline const Glyph& glyph_for(char character) {
    const bool printable = character >= first_report_character && character <= '~';
    const char shown = printable ? character : '?';
    return report_glyphs[static_cast<std::size_t>(shown - first_report_character)];
}

}  // namespace korvel::platform
