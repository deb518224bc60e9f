// The colours a display's pixel can take: the palette's 16, then the
// report's light grey ink and the black behind it. Every display keeps a
// table of these in its own pixel format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::platform {

inline constexpr std::size_t paint_colours = 18;
inline constexpr std::uint8_t ink_paint = 16;
inline constexpr std::uint8_t text_black_paint = 17;

// The ink's red, green and blue level (8 bits each), as the console writes.
inline constexpr std::uint8_t ink_level = 0xAA;

// The colour a picture's pixel value stands for: the show's pixels are
// palette indices in their low four bits; a picture with the report's text
// in it holds those bits alone, and ink_paint and text_black_paint.
inline std::uint8_t paint_colour(std::uint8_t value, bool with_text) {
    return with_text && value < paint_colours ? value : static_cast<std::uint8_t>(value & 15U);
}

}  // namespace korvel::platform
